// The on-flash layout of an EDK II NV variable store, as the PI specification
// gives the firmware volume and the published variable-store format gives the
// store inside it: byte offsets, sizes and values, read and written as
// little-endian fields of a byte buffer (nothing here is overlaid on the
// buffer, so no field is ever read unaligned or past the end).
//
//   firmware volume header   "_FVH", header checksum, block map
//   variable store header    authenticated-variable GUID, Size, Format, State
//   variables                header, UTF-16 name, data; each header 4-aligned
//   (free space, 0xFF)       up to the end of the store
//   rest of the volume       the fault-tolerant-write areas, never touched here
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "EfiGuid.h"

namespace tessaloran::storage::nvlayout {

// Firmware volume header (EFI_FIRMWARE_VOLUME_HEADER).
inline constexpr size_t kFvFileSystemGuid = 0x10;
inline constexpr size_t kFvLength = 0x20;
inline constexpr size_t kFvSignature = 0x28;
inline constexpr size_t kFvAttributes = 0x2C;
inline constexpr size_t kFvHeaderLength = 0x30;
inline constexpr size_t kFvChecksum = 0x32;
inline constexpr size_t kFvExtHeaderOffset = 0x34;
inline constexpr size_t kFvRevision = 0x37;
inline constexpr size_t kFvBlockMap = 0x38;
inline constexpr size_t kFvBlockMapEntrySize = 8;          // NumBlocks, Length
inline constexpr uint32_t kFvSignatureValue = 0x4856465F;  // "_FVH"
inline constexpr uint8_t kFvRevisionValue = 2;
// The smallest header: the fixed part, one block-map entry and its end entry.
inline constexpr size_t kFvMinimumHeaderLength = kFvBlockMap + 2 * kFvBlockMapEntrySize;
static_assert(kFvMinimumHeaderLength == 0x48, "the stock OVMF header is 0x48 bytes");

// EFI_SYSTEM_NV_DATA_FV_GUID, the file system of a variable-store volume.
inline constexpr EFI_GUID kSystemNvDataFvGuid = {
    0xFFF12B8D, 0x7696, 0x4C8B, {0xA9, 0x85, 0x27, 0x47, 0x07, 0x5B, 0x4F, 0x50}};

// Variable store header (VARIABLE_STORE_HEADER), at the volume's HeaderLength.
inline constexpr size_t kStoreSignature = 0x00;
inline constexpr size_t kStoreSize = 0x10;  // includes this header, not the volume header
inline constexpr size_t kStoreFormat = 0x14;
inline constexpr size_t kStoreState = 0x15;
inline constexpr size_t kStoreHeaderSize = 0x1C;
inline constexpr uint8_t kStoreFormatted = 0x5A;
inline constexpr uint8_t kStoreHealthy = 0xFE;

// Signatures of the two store formats; only the authenticated one, which
// OVMF and most platforms use, is read and written here.
inline constexpr EFI_GUID kAuthenticatedVariableGuid = {
    0xAAF32C78, 0x947B, 0x439A, {0xA1, 0x80, 0x2E, 0x14, 0x4E, 0xC3, 0x77, 0x92}};
inline constexpr EFI_GUID kPlainVariableGuid = {
    0xDDCF3616, 0x3275, 0x4164, {0x98, 0xB6, 0xFE, 0x85, 0x70, 0x7F, 0xFE, 0x7D}};

// Authenticated variable header (AUTHENTICATED_VARIABLE_HEADER), packed.
inline constexpr size_t kVarStartId = 0x00;
inline constexpr size_t kVarState = 0x02;
inline constexpr size_t kVarReserved = 0x03;
inline constexpr size_t kVarAttributes = 0x04;
inline constexpr size_t kVarMonotonicCount = 0x08;
inline constexpr size_t kVarTimeStamp = 0x10;  // EFI_TIME, 16 bytes
inline constexpr size_t kVarPubKeyIndex = 0x20;
inline constexpr size_t kVarNameSize = 0x24;
inline constexpr size_t kVarDataSize = 0x28;
inline constexpr size_t kVarVendorGuid = 0x2C;
inline constexpr size_t kVarHeaderSize = 0x3C;
static_assert(kVarVendorGuid + sizeof(EFI_GUID) == kVarHeaderSize, "the header ends with the vendor GUID");
inline constexpr uint16_t kVarStartIdValue = 0x55AA;

// Variable states. Flash clears bits and never sets them, so each step of a
// variable's life clears one more bit of the erased 0xFF.
inline constexpr uint8_t kVarHeaderValidOnly = 0x7F;
inline constexpr uint8_t kVarAdded = 0x3F;
inline constexpr uint8_t kVarInDeletedTransition = 0xFE;  // mask
inline constexpr uint8_t kVarDeleted = 0xFD;              // mask
inline constexpr uint8_t kVarAddedInTransition = kVarAdded & kVarInDeletedTransition;
static_assert(kVarAddedInTransition == 0x3E);

// Headers start on 4-byte boundaries; name and data follow without padding
// on x86, where the format's own alignment is one byte.
inline constexpr size_t kHeaderAlignment = 4;
constexpr size_t HeaderAlign(size_t offset) { return (offset + kHeaderAlignment - 1) & ~(kHeaderAlignment - 1); }
static_assert(HeaderAlign(0x48 + kStoreHeaderSize) == 0x64, "OVMF's first variable sits at 0x64");

inline constexpr uint8_t kErased = 0xFF;

template <typename T>
T ReadField(const std::vector<uint8_t>& bytes, size_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

template <typename T>
void WriteField(std::vector<uint8_t>& bytes, size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

}  // namespace tessaloran::storage::nvlayout
