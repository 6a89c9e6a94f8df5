// tessaloran-soak: a long differential run of the driver against its
// reference model on the simulated platform. Prints the calls run, the time
// and the calls per second; exits 1 with the shortest replayable sequence
// when the driver and the model part ways.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <vector>

#include "ForkedJobs.h"
#include "SoakJob.h"

namespace {

constexpr int kExitDivergence = 1;
constexpr int kExitUsage = 2;  // a bad command line, or the platform would not start

int Soak(int argc, char** argv) {
  using tessaloran::soak::SoakOutcome;
  using tessaloran::soak::SoakPlan;

  CLI::App app{
      "Runs the Tessaloran SMI services driver against its reference model over random sequences "
      "(boots, SMIs, record rewrites, variable deletions, store faults) and checks its invariants."};
  unsigned long long steps = 1000000;
  uint64_t seed = 1;
  unsigned jobs = 1;
  unsigned longest = 48;
  app.add_option("--steps", steps, "Calls to run in all, over every job")->capture_default_str();
  app.add_option("--seed", seed, "Seed of the run; sequence i of a seed is the same whatever the job count")
      ->capture_default_str();
  app.add_option("--jobs", jobs, "Jobs to run side by side, one process each")
      ->capture_default_str()
      ->check(CLI::Range(1u, 256u));
  app.add_option("--max-length", longest, "Longest sequence, in calls")
      ->capture_default_str()
      ->check(CLI::Range(1u, 100000u));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    int code = app.exit(error);
    return code == 0 ? 0 : kExitUsage;
  }

  std::vector<SoakPlan> plans;
  for (unsigned job = 0; job < jobs; ++job) {
    unsigned long long share = steps / jobs + (job < steps % jobs ? 1 : 0);
    plans.push_back(SoakPlan{share, seed, job, jobs, longest});
  }

  auto start = std::chrono::steady_clock::now();
  std::vector<SoakOutcome> outcomes;
  try {
    outcomes = jobs == 1 ? std::vector<SoakOutcome>{tessaloran::soak::RunSoakJob(plans.front())}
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
    total += outcome.steps;
    sequences += outcome.sequences;
    if (outcome.divergence) {
      diverged = true;
      std::cout << *outcome.divergence;
    }
  }
  std::printf("steps %llu sequences %llu jobs %u seconds %.2f steps/s %.0f divergences %s\n", total, sequences, jobs,
              seconds, seconds > 0 ? static_cast<double>(total) / seconds : 0.0, diverged ? "found" : "none");
  return diverged ? kExitDivergence : 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Soak(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "tessaloran-soak: " << error.what() << '\n';
    return kExitUsage;
  }
}
