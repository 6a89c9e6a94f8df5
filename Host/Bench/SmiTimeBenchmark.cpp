// tessaloran-bench: the wall-clock time of one SMI for each bench case,
// through the platform's dispatcher and an in-memory variable store. Only
// the measured SMI is timed; booting, reaching the case's state and going
// back to it after each SMI stay outside the measurement.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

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

}  // namespace
}  // namespace tessaloran::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  tessaloran::bench::RegisterCases();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
