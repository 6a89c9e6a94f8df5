// libFuzzer target for the NV store engine: each input is an image and a
// few operations on it (NvStoreFuzzInput.h), run with the invariants of
// NvStoreRun.h checked after each. A broken invariant prints what broke and
// aborts, so that libFuzzer keeps the input.
#include <cstdlib>
#include <iostream>

#include "NvStoreFuzzInput.h"
#include "NvStoreRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tessaloran::fuzz::NvStoreRun run =
      tessaloran::fuzz::RunNvStoreInput(tessaloran::fuzz::DecodeNvStoreFuzzInput(data, size));
  if (run.broken) {
    std::cerr << "nv store invariant broken: " << *run.broken << '\n' << std::flush;
    std::abort();
  }
  return 0;
}
