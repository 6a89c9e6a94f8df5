// The NV store fuzzer's seeds: images of the engine's own making (empty,
// rewritten, cut short by a power loss, with copies left in transition, with
// free space not erased, nearly full, an OVMF-sized store as fpconfig
// provisions it) and any image given (Debian's OVMF stores), each with a
// program that rewrites and deletes and one that fills the store.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessaloran::fuzz {

struct NvStoreSeed {
  std::string name;  // a file name
  std::vector<uint8_t> input;
};

std::vector<NvStoreSeed> BuiltInNvStoreSeeds();
std::vector<NvStoreSeed> NvStoreSeedsFromImage(const std::string& name, const std::vector<uint8_t>& image);

}  // namespace tessaloran::fuzz
