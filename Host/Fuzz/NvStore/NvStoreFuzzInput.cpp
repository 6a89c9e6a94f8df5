#include "NvStoreFuzzInput.h"

#include <algorithm>
#include <cstring>

#include "NvStoreLayout.h"

namespace tessaloran::fuzz {
namespace {

using namespace storage::nvlayout;

// Past the store: a pattern no erased flash holds, made once (the fuzzer
// lays it down for every input).
const std::vector<uint8_t>& PastTheStore() {
  static const std::vector<uint8_t> pattern = [] {
    std::vector<uint8_t> bytes(kLargestFuzzImage);
    for (size_t offset = 0; offset < bytes.size(); ++offset) bytes[offset] = static_cast<uint8_t>(0xA5 ^ (offset * 7));
    return bytes;
  }();
  return pattern;
}

// Where the store ends by the raw header fields, or 0 when they are not
// there to read.
size_t RawStoreEnd(const std::vector<uint8_t>& image) {
  if (image.size() < kFvMinimumHeaderLength) return 0;
  size_t headerLength = ReadField<uint16_t>(image, kFvHeaderLength);
  if (headerLength + kStoreSize + sizeof(uint32_t) > image.size()) return 0;
  return headerLength + ReadField<uint32_t>(image, headerLength + kStoreSize);
}

}  // namespace

NvStoreFuzzInput DecodeNvStoreFuzzInput(const uint8_t* data, size_t size) {
  NvStoreFuzzInput input;
  for (size_t at = 0; at < kNvStoreProgramBytes; at += kNvStoreOperationBytes) {
    uint8_t bytes[kNvStoreOperationBytes] = {};
    for (size_t i = 0; i < kNvStoreOperationBytes && at + i < size; ++i) bytes[i] = data[at + i];
    auto kind = static_cast<NvStoreOperationKind>(bytes[0] % kNvStoreOperationKinds);
    if (kind == NvStoreOperationKind::kEnd) break;
    input.operations.push_back({kind, bytes[1], bytes[2], bytes[3]});
  }
  if (size > kNvStoreProgramBytes) input.image.assign(data + kNvStoreProgramBytes, data + size);

  std::vector<uint8_t>& image = input.image;
  if (image.size() < kFvMinimumHeaderLength) return input;
  uint64_t volumeLength = ReadField<uint64_t>(image, kFvLength);
  if (volumeLength <= image.size() || volumeLength > kLargestFuzzImage) return input;
  size_t given = image.size();
  size_t storeEnd = std::min<size_t>(std::max(RawStoreEnd(image), given), volumeLength);
  image.resize(storeEnd, kErased);
  image.insert(image.end(), PastTheStore().begin() + static_cast<std::ptrdiff_t>(storeEnd),
               PastTheStore().begin() + static_cast<std::ptrdiff_t>(volumeLength));
  return input;
}

std::vector<uint8_t> EncodeNvStoreFuzzInput(const std::vector<NvStoreOperation>& operations,
                                            const std::vector<uint8_t>& image) {
  std::vector<uint8_t> input(kNvStoreProgramBytes, 0);
  for (size_t i = 0; i < operations.size() && i < kNvStoreOperations; ++i) {
    const NvStoreOperation& operation = operations[i];
    uint8_t* at = input.data() + i * kNvStoreOperationBytes;
    at[0] = static_cast<uint8_t>(operation.kind);
    at[1] = operation.target;
    at[2] = operation.size;
    at[3] = operation.pattern;
  }
  // The store's erased end is left out; what lies past the store comes back
  // as the decoder's pattern, which is all the fuzzer needs of it.
  size_t storeEnd = std::min(RawStoreEnd(image), image.size());
  size_t kept = storeEnd;
  while (kept > 0 && image[kept - 1] == kErased) --kept;
  if (storeEnd == 0) kept = image.size();
  input.insert(input.end(), image.begin(), image.begin() + static_cast<std::ptrdiff_t>(kept));
  return input;
}

}  // namespace tessaloran::fuzz
