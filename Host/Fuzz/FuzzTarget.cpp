// libFuzzer target: each input decodes to an initial store and a sequence of
// calls, which the driver and the reference model run in lockstep. A
// divergence or a broken invariant prints the shrunk, replayable sequence
// and aborts, so that libFuzzer keeps the input.
#include <cstdlib>
#include <iostream>

#include "DivergenceReport.h"
#include "FuzzInput.h"
#include "Lockstep.h"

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
