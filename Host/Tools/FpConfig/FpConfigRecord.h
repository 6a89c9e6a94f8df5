// The FP configuration record and the security status as the package's
// public headers define them, for host tools: the driver's own record
// layout, flag bits, encodings, key bit table and variable names, included
// here, never restated.
#pragma once

#include "EfiGuid.h"  // the UEFI types the package headers build on

extern "C" {
#include <Guid/FpConfigVariable.h>
#include <Guid/SecurityStatusVariable.h>
}

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessaloran::fpconfig {

inline constexpr UINT8 kKeyBitOrder[8] = FP_CONFIG_KEY_BIT_ORDER;
inline constexpr EFI_GUID kFpConfigVariableGuid = FP_CONFIG_VARIABLE_GUID;
inline constexpr EFI_GUID kSecurityStatusVariableGuid = SECURITY_STATUS_VARIABLE_GUID;
inline constexpr size_t kRecordSize = sizeof(FP_CONFIG_RECORD);
inline constexpr UINT32 kDefaultAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

static_assert(kRecordSize == 6, "the record is six bytes");
static_assert(offsetof(FP_CONFIG_RECORD, Flags) == FP_CONFIG_KEY_SIZE, "Flags follows the key");
static_assert(offsetof(FP_CONFIG_RECORD, Encoding) == FP_CONFIG_KEY_SIZE + 1, "Encoding ends the record");

// Bit 7 - j of the result takes bit kKeyBitOrder[j] of `plain`.
constexpr uint8_t PermuteKeyByte(uint8_t plain) {
  unsigned result = 0;
  for (unsigned j = 0; j < 8; ++j) {
    if ((plain >> kKeyBitOrder[j] & 1U) != 0) result |= 1U << (7 - j);
  }
  return static_cast<uint8_t>(result);
}

constexpr bool KeyBitOrderIsAPermutation() {
  unsigned seen = 0;
  for (UINT8 position : kKeyBitOrder) {
    if (position > 7) return false;
    seen |= 1U << position;
  }
  return seen == 0xFF;
}

constexpr bool KeyBitOrderIsItsOwnInverse() {
  for (unsigned b = 0; b < 256; ++b) {
    if (PermuteKeyByte(PermuteKeyByte(static_cast<uint8_t>(b))) != b) return false;
  }
  return true;
}

static_assert(KeyBitOrderIsAPermutation() && KeyBitOrderIsItsOwnInverse(),
              "one routine encodes and decodes only if the table is a permutation and its own inverse");

// The variable names, from the headers' L"" literals.
std::u16string FpConfigVariableName();
std::u16string SecurityStatusVariableName();

// The six record bytes for a plain key, as the driver stores them: the key
// little-endian, permuted byte by byte for FP_CONFIG_ENCODING_PERMUTED.
std::vector<uint8_t> EncodeRecord(uint32_t plainKey, uint8_t flags, uint8_t encoding);

// A record as the driver sees it: its fields as stored (bytes past a short
// record read as zero, as the driver's zeroed buffer holds them) and the
// service state the driver's load takes from it.
struct DecodedRecord {
  size_t size = 0;
  uint32_t storedKey = 0;
  uint32_t plainKey = 0;
  uint8_t flags = 0;
  uint8_t encoding = 0;
  bool readFails = false;  // longer than the record, or too short for the key and Flags: the driver's read fails
  bool loadsLock = false;
  bool loadsSecondary = false;
  uint32_t loadsKey = 0;
};

DecodedRecord DecodeRecord(const std::vector<uint8_t>& bytes);

}  // namespace tessaloran::fpconfig
