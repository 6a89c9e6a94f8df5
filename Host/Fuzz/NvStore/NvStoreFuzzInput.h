// How the NV store fuzzer's bytes become an image and a few operations on
// it. The first kNvStoreProgramBytes bytes are the program, four bytes an
// operation (kind, target, size, pattern) up to the first "end" kind; the
// rest is the image. An image is given without the erased bytes at its end:
// when its volume header asks for more than the input holds (up to
// kLargestFuzzImage), the store is filled out with erased bytes and what
// lies past the store (the fault-tolerant-write areas) with a pattern, so
// that a stray write there shows. Every input decodes to something; missing
// bytes read as zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaloran::fuzz {

inline constexpr size_t kNvStoreOperationBytes = 4;
inline constexpr size_t kNvStoreOperations = 8;
inline constexpr size_t kNvStoreProgramBytes = kNvStoreOperationBytes * kNvStoreOperations;
// The volume of OVMF's 4 MiB flash layout, the largest Debian ships.
inline constexpr size_t kLargestFuzzImage = 0x84000;

enum class NvStoreOperationKind : uint8_t {
  kEnd,
  kWriteReclaiming,       // at boot time: a full store is reclaimed
  kWriteFailingWhenFull,  // at OS runtime: a full store refuses
  kLargeWrite,            // several KiB, either policy: most fail for space
  kDelete,
  kReclaim,
  kTextRoundTrip,  // the variables through a text store and back
};
inline constexpr unsigned kNvStoreOperationKinds = 7;

struct NvStoreOperation {
  NvStoreOperationKind kind = NvStoreOperationKind::kEnd;
  uint8_t target = 0;   // an existing variable or a name of the fuzzer's own
  uint8_t size = 0;     // of the data
  uint8_t pattern = 0;  // the data's bytes, the attributes, the policy of a large write
};

struct NvStoreFuzzInput {
  std::vector<NvStoreOperation> operations;
  std::vector<uint8_t> image;
};

NvStoreFuzzInput DecodeNvStoreFuzzInput(const uint8_t* data, size_t size);

// The input that decodes to these operations on this image, its erased
// end left out (seeds).
std::vector<uint8_t> EncodeNvStoreFuzzInput(const std::vector<NvStoreOperation>& operations,
                                            const std::vector<uint8_t>& image);

}  // namespace tessaloran::fuzz
