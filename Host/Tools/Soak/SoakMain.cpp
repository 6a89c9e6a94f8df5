// tessaloran-soak: a long differential run of the driver against its
// reference model on the simulated platform. Prints the calls run, the time
// and the calls per second; exits 1 with the shortest replayable sequence
// when the driver and the model part ways.
#include <CLI/CLI.hpp>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <limits>
#include <vector>

#include "CommandLine.h"
#include "ForkedJobs.h"
#include "SoakJob.h"
#include "StopSignals.h"

namespace {

constexpr int kExitDivergence = 1;
constexpr int kExitUsage = tessaloran::command_line::kExitUsage;  // a bad command line, or the platform would not start

// The longest run accepted: about three days on twelve cores at the rate
// the soak reaches. Anything above is a typing slip, not a plan.
constexpr uint64_t kMostSteps = 1000000000000ULL;
// With more than one job each is a child process, so this also caps the forks of a run.
constexpr uint64_t kMostJobs = 256;
constexpr uint64_t kLongestSequence = 100000;

// Footer of --help, a raw string printed with its line breaks as they stand. The summary line and
// exit statuses it promises come from the printf calls and returns in Soak, so the two have to
// change together.
constexpr const char* kSoakHelp = R"(
A sequence lays down the two variables (the record mostly non-volatile with
boot-service and runtime access, otherwise with attributes that meet one of
the variable service's rules: no runtime access, volatile, authenticated
writes, runtime access without boot-service access, reserved bits), boots
(now and then on a platform without the SMI function dispatcher or the SMM
variable service, which never starts the driver where its depex is honoured
and fails its entry point where it is not), mostly goes on with ExitBootServices as an operating
system's loader would, and then raises SMIs among rewrites and deletions of
the variables, store fault plans, further ExitBootServices and boots.

Job J of N runs sequences J, J + N, J + 2N, ... of the seed, so a sequence is
the same whatever the job count. Each job ends once its share of --steps has
run (finishing the sequence it is in), or at its first divergence. The run
prints one summary line,
  steps N sequences N jobs N seconds S steps/s R divergences none|found
and before it, for each divergence, the seed, the sequence index, what parted
at which call, and the shortest sequence that still diverges as a scenario for
tessaloran-sim run.

Numbers are decimal, or hex with 0x.

SIGINT (Ctrl-C), SIGTERM or SIGHUP stops the run: every job ends after the
sequence it is in (no job outlives the run, also when only the parent is
signalled), and the run prints "stopped by SIGNAL after N of M steps" before
the summary line of what it ran.

Exit status: 0 no divergence; 1 a divergence (its write-up on standard
output); 2 a bad command line (one line "tessaloran-soak: MESSAGE; see
'tessaloran-soak --help'" on standard error) or a platform that would not start;
128 + the signal (130 SIGINT, 143 SIGTERM, 129 SIGHUP) for a run stopped
without a divergence.

Examples:
  tessaloran-soak --steps 100000
  tessaloran-soak --steps 50000000 --jobs 12 --seed 0x5EED
  make soak SOAK_ARGS="--steps 1000000 --jobs 4")";

// Splits the steps into one plan a job, runs the plans and returns the exit status. Standard
// output gets the divergence write-ups first, then the line about a stop, then the summary.
int Soak(int argc, char** argv) {
  using tessaloran::command_line::Count;
  using tessaloran::soak::SoakOutcome;
  using tessaloran::soak::SoakPlan;

  CLI::App app{
      "Runs the Tessaloran SMI services driver against its reference model over random sequences "
      "(boots, ExitBootServices, SMIs, record rewrites, variable deletions, store faults) and checks its "
      "invariants.",
      "tessaloran-soak"};
  app.footer(kSoakHelp);
  tessaloran::command_line::AddVersionFlag(app);
  // These values are the defaults that capture_default_str copies into the help, so they have to
  // be set before the options are added.
  unsigned long long steps = 1000000;
  uint64_t seed = 1;
  unsigned jobs = 1;
  unsigned longest = 48;
  app.add_option("--steps", steps, "Calls to run in all, over every job (1 to " + std::to_string(kMostSteps) + ")")
      ->capture_default_str()
      ->type_name("N")
      ->transform(Count(1, kMostSteps));
  app.add_option("--seed", seed, "Seed of the run, any 64-bit value")
      ->capture_default_str()
      ->type_name("N")
      ->transform(Count(0, std::numeric_limits<uint64_t>::max()));
  // A count of 0 must not get through, because the shares below divide by jobs.
  app.add_option("--jobs", jobs, "Jobs to run side by side, one process each (1 to " + std::to_string(kMostJobs) + ")")
      ->capture_default_str()
      ->type_name("N")
      ->transform(Count(1, kMostJobs));
  app.add_option("--max-length", longest, "Longest sequence, in calls (1 to " + std::to_string(kLongestSequence) + ")")
      ->capture_default_str()
      ->type_name("N")
      ->transform(Count(1, kLongestSequence));
  // A value here means that the command line has already settled the run, and it becomes the exit
  // status.
  if (std::optional<int> done = tessaloran::command_line::ParseCommandLine(app, argc, argv, std::cout, std::cerr)) {
    return *done;
  }

  std::vector<SoakPlan> plans;
  for (unsigned job = 0; job < jobs; ++job) {
    // The first steps % jobs jobs take one step more: 10 steps over 4 jobs give 3, 3, 2, 2. With
    // fewer steps than jobs the last shares are 0, and such a job ends before its first sequence.
    unsigned long long share = steps / jobs + (job < steps % jobs ? 1 : 0);
    // Filled in the order SoakPlan declares its fields. The seed is the same for every job; job
    // and jobs alone keep their sequences apart.
    plans.push_back(SoakPlan{share, seed, job, jobs, longest});
  }

  auto start = std::chrono::steady_clock::now();
  std::vector<SoakOutcome> outcomes;
  // Comes before any fork, so that the children inherit the handlers. Until this call a stop
  // signal has its earlier effect, by default ending the process with no summary.
  tessaloran::soak::CatchStopSignals();
  try {
    // A single job runs in this process. A crash then ends the whole program, while a crashed
    // child is reported as a divergence of its job.
    outcomes =
        jobs == 1
            ? std::vector<SoakOutcome>{tessaloran::soak::RunSoakJob(plans.front(), tessaloran::soak::StopRequested)}
            : tessaloran::soak::RunInChildren(plans);
  } catch (const std::exception& error) {
    std::cerr << "tessaloran-soak: " << error.what() << '\n';
    return kExitUsage;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  unsigned long long total = 0;
  unsigned long long sequences = 0;
  bool diverged = false;
  for (const SoakOutcome& outcome : outcomes) {
    // Can exceed the steps asked for, since each job finishes the sequence it is in.
    total += outcome.steps;
    sequences += outcome.sequences;
    if (outcome.divergence) {
      diverged = true;
      std::cout << *outcome.divergence;
    }
  }
  // Puts the write-ups out before the printf lines, which go through C stdio.
  std::cout.flush();
  // Read once, so that the printed line and the exit status agree even if another signal arrives
  // in between. A signal that came after the last job had finished still counts as a stop.
  int stop = tessaloran::soak::StopSignal();
  if (stop != 0) {
    // CatchStopSignals handles three signals, so the last branch can only be SIGHUP; catching
    // another one needs a branch here.
    std::printf("stopped by %s after %llu of %llu steps\n",
                stop == SIGINT    ? "SIGINT"
                : stop == SIGTERM ? "SIGTERM"
                                  : "SIGHUP",
                total, steps);
  }
  std::printf("steps %llu sequences %llu jobs %u seconds %.2f steps/s %.0f divergences %s\n", total, sequences, jobs,
              seconds, seconds > 0 ? static_cast<double>(total) / seconds : 0.0, diverged ? "found" : "none");
  // A divergence outranks a stop: an interrupted run that found one exits 1, not 130.
  if (diverged) return kExitDivergence;
  // A run cut short ends as the signal would have ended it.
  return stop != 0 ? 128 + stop : 0;
}

}  // namespace

int main(int argc, char** argv) {
  tessaloran::command_line::ReserveStandardStreams();
  try {
    // Soak runs first, as an argument, so FinishOutput is called after all its output and has the
    // last word on the exit status.
    return tessaloran::command_line::FinishOutput("tessaloran-soak", Soak(argc, argv));
  } catch (const std::exception& error) {
    // Soak's own handler covers only the running of the jobs; what is thrown elsewhere, such as
    // while the parser is built, ends here.
    std::cerr << "tessaloran-soak: " << error.what() << '\n';
    return kExitUsage;
  }
}
