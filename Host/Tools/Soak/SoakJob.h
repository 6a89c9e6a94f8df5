// One soak job: random sequences, the driver and the model in lockstep,
// until a number of calls has run or the two part ways.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessaloran::soak {

struct SoakPlan {
  unsigned long long steps = 0;  // calls to run in this job
  uint64_t seed = 0;
  unsigned job = 0;  // this job runs sequences job, job + jobs, ...
  unsigned jobs = 1;
  unsigned longestSequence = 48;
};

struct SoakOutcome {
  unsigned long long steps = 0;
  unsigned long long sequences = 0;
  std::optional<std::string> divergence;  // the write-up, with the replay
  bool stopped = false;                   // ended early, on request
};

// The generator seed of sequence `index` of a run with `seed`: each sequence
// can be regenerated on its own, whatever the number of jobs.
uint64_t SequenceSeed(uint64_t seed, unsigned long long index);

// Runs the plan; `stopRequested`, when given, is asked before each
// sequence, and a true answer ends the job there with what it ran.
SoakOutcome RunSoakJob(const SoakPlan& plan, bool (*stopRequested)() = nullptr);

}  // namespace tessaloran::soak
