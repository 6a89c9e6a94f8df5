// One UEFI variable as a store holds it: name, vendor GUID, attributes and
// data, whatever the store's format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "EfiGuid.h"

namespace tessaloran::storage {

struct StoredVariable {
  std::u16string name;
  EFI_GUID guid{};
  UINT32 attributes = 0;
  std::vector<uint8_t> data;

  bool SameKey(const StoredVariable& other) const { return name == other.name && guid == other.guid; }
  bool operator==(const StoredVariable& other) const {
    return SameKey(other) && attributes == other.attributes && data == other.data;
  }
  bool operator!=(const StoredVariable& other) const { return !(*this == other); }
};

// Variable attribute bits beyond the three the stand-in headers define, with
// the values the UEFI specification gives them.
inline constexpr UINT32 kAttributeHardwareErrorRecord = 0x00000008;
inline constexpr UINT32 kAttributeAuthenticatedWriteAccess = 0x00000010;
inline constexpr UINT32 kAttributeTimeBasedAuthenticatedWriteAccess = 0x00000020;
inline constexpr UINT32 kAttributeAppendWrite = 0x00000040;
// Writes carrying these need a signed payload, which no tool here makes.
inline constexpr UINT32 kAuthenticatedAttributes =
    kAttributeAuthenticatedWriteAccess | kAttributeTimeBasedAuthenticatedWriteAccess;

// Why no variable store of the firmware's could hold a variable of these
// attributes and this much data (no data, attributes 0, or the append bit,
// which SetVariable resolves and never stores); nullopt when one can.
std::optional<std::string> WhyNoStoreHolds(UINT32 attributes, size_t dataSize);

}  // namespace tessaloran::storage
