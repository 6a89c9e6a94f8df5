// The FP configuration record and the security status as the package's
// public headers define them, for host tools: the driver's own record
// layout, flag bits, encodings, key bit table and variable names, included
// here, never restated, and the key encoding of the package's record
// library (FpConfigRecordLib), compiled from the firmware's own source.
#pragma once

#include "EfiGuid.h"  // the UEFI types the package headers build on

extern "C" {
#include <Guid/FpConfigVariable.h>
#include <Guid/SecurityStatusVariable.h>
#include <Library/FpConfigRecordLib.h>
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

// The key bit table checked at run time through the library's own routine
// (the library proves it at compile time too): every bit lands on a bit of
// its own, and permuting twice gives every byte back.
bool KeyBitOrderIsAPermutation();
bool KeyBitOrderIsItsOwnInverse();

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
