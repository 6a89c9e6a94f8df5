// The NV store fuzzer's run of one input, without the fuzzing engine, so
// that the tests replay the seeds in every build: the image is parsed, then
// each operation runs, and after each the image must still be one the
// engine reads, as it was read:
//   - a write reported done reads back, in the image and once re-read, and
//     leaves every other variable as it was; a delete leaves no copy;
//   - a reclaim keeps every variable and leaves no space unused;
//   - an operation refused leaves the bytes as they were (a write that
//     found no room may have marked the copy it replaces in transition, as
//     the firmware does, and nothing else) and every variable too;
//   - no byte outside the variable store changes: not the volume header,
//     not the store header, not the fault-tolerant-write areas past it;
//   - the variables pass through a text store and back unchanged.
#pragma once

#include <optional>
#include <string>

#include "NvStoreFuzzInput.h"

namespace tessaloran::fuzz {

struct NvStoreRun {
  bool parsed = false;  // the image was one the engine reads
  unsigned writesDone = 0;
  unsigned refused = 0;  // writes, deletes and reclaims refused
  unsigned reclaims = 0;
  std::optional<std::string> broken;  // the first invariant broken, and the operation that broke it
};

NvStoreRun RunNvStoreInput(const NvStoreFuzzInput& input);

}  // namespace tessaloran::fuzz
