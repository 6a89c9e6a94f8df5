// libFuzzer target: each input decodes to an initial store and a sequence of
// calls, which the driver and the reference model run in lockstep, on the
// traditional SMM core and again on a Standalone MM core. A
// divergence or a broken invariant prints the shrunk, replayable sequence
// and aborts, so that libFuzzer keeps the input.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <utility>

#include "DivergenceReport.h"
#include "DriverImage.h"
#include "FuzzInput.h"
#include "Lockstep.h"
#include "SimulatedPlatform.h"

// A fuzzing service runs the target from a folder of its own, with the
// module images that its build put beside the executable; the paths compiled
// in belong to the build machine. $TESSALORAN_IMAGE and
// $TESSALORAN_DISPATCHER_IMAGE, when set, still win.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return 0;
  const std::pair<const char*, std::filesystem::path> images[] = {
      {"TESSALORAN_IMAGE", tessaloran::DefaultDriverImagePath().filename()},
      {"TESSALORAN_DISPATCHER_IMAGE", tessaloran::DefaultDispatcherImagePath().filename()},
      {"TESSALORAN_STANDALONE_MM_IMAGE", tessaloran::StandaloneMmDriverModule().image.filename()},
      {"TESSALORAN_STANDALONE_MM_DISPATCHER_IMAGE", tessaloran::StandaloneMmDispatcherModule().image.filename()},
  };
  for (const auto& [variable, file] : images) {
    std::filesystem::path beside = self.parent_path() / file;
    if (std::getenv(variable) == nullptr && std::filesystem::exists(beside, error)) setenv(variable, beside.c_str(), 0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One bench for the whole process: each run starts from a reset platform
  // with an empty store, and a new platform would load a new copy of the
  // image every time.
  static tessaloran::lockstep::LockstepBench bench;
  std::vector<tessaloran::model::Call> sequence = tessaloran::fuzz::DecodeFuzzInput(data, size);
  for (tessaloran::MmCoreKind core : {tessaloran::MmCoreKind::kTraditional, tessaloran::MmCoreKind::kStandalone}) {
    bench.SetCore(core);
    if (std::optional<tessaloran::lockstep::Divergence> divergence = bench.Run(sequence)) {
      std::cerr << tessaloran::lockstep::DescribeDivergence(bench, sequence, *divergence) << std::flush;
      std::abort();
    }
  }
  return 0;
}
