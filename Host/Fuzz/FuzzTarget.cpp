// libFuzzer target: each input decodes to an initial store and a sequence of
// calls, which the driver and the reference model run in lockstep. A
// divergence or a broken invariant prints the shrunk, replayable sequence
// and aborts, so that libFuzzer keeps the input.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "DivergenceReport.h"
#include "DriverImage.h"
#include "FuzzInput.h"
#include "Lockstep.h"
#include "SimulatedPlatform.h"

namespace {

// Points `variable` at the image of that name beside the executable, unless
// it is set already.
void UseImageBeside(const std::filesystem::path& self, const char* variable, const std::filesystem::path& built) {
  std::error_code error;
  if (std::getenv(variable) != nullptr) return;
  std::filesystem::path beside = self.parent_path() / built.filename();
  if (std::filesystem::exists(beside, error)) setenv(variable, beside.c_str(), 0);
}

}  // namespace

// A fuzzing service runs the target from a folder of its own, with the
// module images (the driver's and the dispatcher's) that its build put
// beside the executable; the paths compiled in belong to the build machine.
// $TESSALORAN_IMAGE and $TESSALORAN_DISPATCHER_IMAGE, when set, still win.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return 0;
  UseImageBeside(self, "TESSALORAN_IMAGE", tessaloran::DefaultDriverImagePath());
  UseImageBeside(self, "TESSALORAN_DISPATCHER_IMAGE", tessaloran::DispatcherModule().image);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One bench for the whole process: each run starts from a reset platform
  // with an empty store, and a new platform would load a new copy of the
  // image every time.
  static tessaloran::lockstep::LockstepBench bench;
  std::vector<tessaloran::model::Call> sequence = tessaloran::fuzz::DecodeFuzzInput(data, size);
  if (std::optional<tessaloran::lockstep::Divergence> divergence = bench.Run(sequence)) {
    std::cerr << tessaloran::lockstep::DescribeDivergence(bench, sequence, *divergence) << std::flush;
    std::abort();
  }
  return 0;
}
