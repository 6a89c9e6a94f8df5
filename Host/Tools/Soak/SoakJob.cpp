/*
 * Gives every sequence index its own seed and runs one job's share of the sequences on a single
 * bench. The bench's step count decides when the job is done; a stop request or the first
 * divergence ends it sooner.
 */
#include "SoakJob.h"

#include "DivergenceReport.h"
#include "Lockstep.h"
#include "SequenceGenerator.h"

namespace tessaloran::soak {

uint64_t SequenceSeed(uint64_t seed, unsigned long long index) {
  // SplitMix64 of the pair, so that neighbouring indices share nothing.
  uint64_t z = seed + 0x9E3779B97F4A7C15ull * (index + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

SoakOutcome RunSoakJob(const SoakPlan& plan, bool (*stopRequested)()) {
  SoakOutcome outcome;
  lockstep::LockstepBench bench;
  std::vector<model::Call> sequence;
  // Job 1 of 4 takes indices 1, 5, 9 and so on, so no two jobs run the same sequence. Steps are
  // compared only between sequences, so a job can run past plan.steps.
  for (unsigned long long index = plan.job; bench.StepsRun() < plan.steps; index += plan.jobs) {
    if (stopRequested != nullptr && stopRequested()) {
      outcome.stopped = true;
      break;
    }
    // The first core's run makes the sequence as it goes, and the others
    // run it again.
    lockstep::SequenceGenerator generator(SequenceSeed(plan.seed, index));
    // Counted before it runs, so a diverging sequence is included.
    ++outcome.sequences;
    for (size_t run = 0; run < plan.cores.size(); ++run) {
      bench.SetCore(plan.cores[run]);
      std::optional<lockstep::Divergence> divergence =
          run == 0 ? bench.RunGenerated(generator, plan.longestSequence, sequence) : bench.Run(sequence);
      if (divergence) {
        outcome.steps = bench.StepsRun();
        outcome.divergence = "seed " + std::to_string(plan.seed) + ", sequence " + std::to_string(index) + ": " +
                             lockstep::DescribeDivergence(bench, sequence, *divergence);
        return outcome;
      }
    }
  }
  outcome.steps = bench.StepsRun();
  return outcome;
}

}  // namespace tessaloran::soak
