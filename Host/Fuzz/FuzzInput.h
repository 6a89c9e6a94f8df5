// How the fuzzer's bytes become a sequence of calls: an initial store (each
// variable missing or of any size and content, the record with any
// attributes), a boot, and then SMIs, boots (some without one of the
// driver's protocols, on a platform that honours the driver's depex or on
// one that loads it regardless), ExitBootServices, rewrites and deletions
// of either variable and store fault plans, until the bytes run out. SMIs
// reach the dispatcher module by the register convention from the BSP, or
// by the way that EntryInput.h decodes: other register values and CPUs,
// communication buffers. Every input decodes to some sequence; missing
// bytes read as zero. Each call opens with one byte that names its kind
// (FuzzInput.cpp's CallKind), so that further kinds of input can be added
// beside these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ModelCalls.h"

namespace tessaloran::fuzz {

// Longest sequence one input decodes to; later bytes are ignored.
inline constexpr size_t kLongestFuzzSequence = 256;

std::vector<model::Call> DecodeFuzzInput(const uint8_t* data, size_t size);

}  // namespace tessaloran::fuzz
