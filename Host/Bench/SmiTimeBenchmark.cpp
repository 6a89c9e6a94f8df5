// tessaloran-bench: the wall-clock time of one SMI for each bench case,
// through the platform's dispatcher and an in-memory variable store. Only
// the measured SMI is timed; booting, reaching the case's state and going
// back to it after each SMI stay outside the measurement.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <string>

#include "CommandLine.h"
#include "SmiCases.h"

namespace tessaloran::bench {
namespace {

// The store logs every write; a fresh platform every so many writes keeps
// the log, and the process, small over millions of SMIs.
constexpr unsigned kWritesPerPlatform = 50000;

void MeasureSmi(benchmark::State& state, const SmiCase& smiCase) {
  std::unique_ptr<SimulatedPlatform> platform;
  unsigned writes = 0;
  auto freshPlatform = [&] {
    platform.reset();
    platform = std::make_unique<SimulatedPlatform>();
    PrepareCase(*platform, smiCase);
    writes = 0;
  };
  freshPlatform();

  VariableTraffic traffic;
  for (auto _ : state) {
    MeasuredSmi smi(*platform, smiCase);
    auto start = std::chrono::steady_clock::now();
    smi.Raise();
    auto end = std::chrono::steady_clock::now();
    SmiReport report = smi.Answer();
    benchmark::DoNotOptimize(report);
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    traffic = report.traffic;

    RestoreCase(*platform, smiCase);
    writes += report.traffic.sets + static_cast<unsigned>(smiCase.restore.size());
    if (writes >= kWritesPerPlatform) freshPlatform();
  }
  state.counters["gets"] = traffic.gets;
  state.counters["sets"] = traffic.sets;
}

void RegisterCases() {
  for (const SmiCase& smiCase : SmiCases()) {
    std::string name = smiCase.function + "/" + smiCase.id;
    benchmark::RegisterBenchmark(name.c_str(), MeasureSmi, smiCase)->UseManualTime()->Unit(benchmark::kNanosecond);
  }
}

// What this tool measures, printed above Google Benchmark's own list of its
// flags.
constexpr const char* kBenchHelp = R"(Times one SMI for each bench case, through the platform's dispatcher and an
in-memory variable store: only the measured SMI is timed, not the boot or the
return to the case's state. The times depend on the machine and its load;
`make bench` prints them and then counts instructions, which do not.

Examples:
  tessaloran-bench
  tessaloran-bench --benchmark_filter=0x87 --benchmark_min_time=0.5
  make bench BENCH_ARGS=--benchmark_min_time=0.05

Flags (Google Benchmark):
)";

bool HasArgument(int argc, char** argv, std::initializer_list<const char*> spellings) {
  for (int index = 1; index < argc; ++index) {
    for (const char* spelling : spellings) {
      if (std::strcmp(argv[index], spelling) == 0) return true;
    }
  }
  return false;
}

// The one usage line the other tools print, for the first argument Google
// Benchmark did not take.
std::string UsageError(const std::string& argument) {
  std::string what = argument.size() > 1 && argument[0] == '-' ? "unknown option '" : "unexpected argument '";
  return "tessaloran-bench: " + what + argument + "'; see 'tessaloran-bench --help'";
}

}  // namespace
}  // namespace tessaloran::bench

int main(int argc, char** argv) {
  using namespace tessaloran::bench;
  using tessaloran::command_line::FinishOutput;

  tessaloran::command_line::ReserveStandardStreams();
  if (HasArgument(argc, argv, {"--version"})) {
    std::cout << tessaloran::command_line::VersionText("tessaloran-bench") << '\n';
    return FinishOutput("tessaloran-bench", 0);
  }
  // Google Benchmark prints its flags and exits on --help.
  if (HasArgument(argc, argv, {"--help", "-h"})) std::cout << kBenchHelp << std::flush;
  benchmark::Initialize(&argc, argv);
  if (argc > 1) {
    std::cerr << UsageError(argv[1]) << '\n';
    return tessaloran::command_line::kExitUsage;
  }
  tessaloran::bench::RegisterCases();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return FinishOutput("tessaloran-bench", 0);
}
