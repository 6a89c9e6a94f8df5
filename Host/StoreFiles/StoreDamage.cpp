/*
 * Turns an image whose free space is not erased into one line of text for the user. It works out
 * from the volume header and the space counts where the readable records end, then describes the
 * bytes from there to the end of the store. The image is only read.
 */
#include "StoreDamage.h"

#include <algorithm>

#include "HexText.h"
#include "NvStoreImage.h"
#include "NvStoreLayout.h"

namespace tessaloran::storage {

std::optional<std::string> DescribeDamage(const NvStoreImage& image) {
  if (image.FreeSpaceErased()) return std::nullopt;
  using namespace nvlayout;
  const std::vector<uint8_t>& bytes = image.Bytes();
  NvStoreSpace space = image.Space();
  // HeaderLength is where the store header starts. With 0x48 there, the first variable sits at
  // 0x64, so 0x100 used bytes put start at 0x164.
  size_t storeOffset = ReadField<uint16_t>(bytes, kFvHeaderLength);
  size_t start = HeaderAlign(storeOffset + kStoreHeaderSize) + space.usedBytes;
  size_t end = std::min(start + space.freeBytes, bytes.size());
  std::string found =
      std::to_string(image.Variables().size()) + " live variable" + (image.Variables().size() == 1 ? "" : "s");
  // The search and the subtraction below need start < end; here no byte is left to describe.
  if (start >= end) {
    return "damaged variable area: the last record before the end of the store at offset " + HexNumber(start, 1) +
           " is cut short; " + found + " readable before it";
  }
  auto first = std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                            bytes.begin() + static_cast<std::ptrdiff_t>(end), [](uint8_t b) { return b != kErased; });
  size_t notErased = static_cast<size_t>(std::count_if(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                                       bytes.begin() + static_cast<std::ptrdiff_t>(end),
                                                       [](uint8_t b) { return b != kErased; }));
  return "damaged variable area: no valid variable header at offset " + HexNumber(start, 1) + ", and " +
         std::to_string(notErased) + " of the " + std::to_string(end - start) +
         " bytes from there to the end of the store are not erased (the first at offset " +
         HexNumber(static_cast<size_t>(first - bytes.begin()), 1) + "); " + found + " readable before it";
}

}  // namespace tessaloran::storage
