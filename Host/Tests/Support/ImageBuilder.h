// Small NV store images for the engine's tests, and the few raw reads the
// tests make of them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "NvStoreImage.h"
#include "StoredVariable.h"

namespace tessaloran::storage_tests {

using storage::NvStoreImage;
using storage::StoredVariable;

inline constexpr EFI_GUID kVendorGuid = {0x89EFE6DE, 0x9CF2, 0x4B7F, {0x8F, 0x0B, 0xAE, 0xBB, 0xA5, 0xA2, 0x5B, 0x26}};
inline constexpr UINT32 kNvBsRt = 0x7;
// The first variable of a store behind a 0x48-byte volume header.
inline constexpr size_t kFirstVariable = 0x64;
inline constexpr size_t kStateOffset = 2;

// An image of 4 KiB blocks: a variable area (volume header included) of
// whole blocks, followed by one block standing for the fault-tolerant-write
// areas, filled with a pattern so a stray write shows.
inline std::vector<uint8_t> SmallImage(size_t variableArea = 0x1000) {
  auto blocks = static_cast<uint32_t>(variableArea / 0x1000 + 1);
  std::vector<uint8_t> bytes = NvStoreImage::BlankImage({0x1000, blocks, variableArea});
  for (size_t i = variableArea; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  return bytes;
}

inline StoredVariable Var(const std::u16string& name, std::vector<uint8_t> data, UINT32 attributes = kNvBsRt,
                          const EFI_GUID& guid = kVendorGuid) {
  return {name, guid, attributes, std::move(data)};
}

inline std::vector<std::u16string> Names(const std::vector<StoredVariable>& variables) {
  std::vector<std::u16string> names(variables.size());
  std::transform(variables.begin(), variables.end(), names.begin(),
                 [](const StoredVariable& variable) { return variable.name; });
  return names;
}

// Offsets at which two images differ.
inline std::vector<size_t> Differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  std::vector<size_t> offsets;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) offsets.push_back(i);
  }
  return offsets;
}

}  // namespace tessaloran::storage_tests
