// The driver's contract as callers and the rest of the platform see it: the
// five function numbers, the Result bits, the FP configuration record. The
// values are written out here, once for every suite, not taken from the
// driver's headers, so that a change on the driver's side shows up as a
// failing test instead of moving silently with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaloran::contract {

// The functions, by the number a caller raises.
inline constexpr uint32_t kSetLock = 0x85;
inline constexpr uint32_t kReleaseLock = 0x87;
inline constexpr uint32_t kQueryLock = 0x88;
inline constexpr uint32_t kSetSecondary = 0x8D;
inline constexpr uint32_t kClearSecondary = 0x8E;

// Result bits software reads back from an SMI.
inline constexpr uint32_t kResultNone = 0;
inline constexpr uint32_t kResultUnavailable = 0x80000000u;
inline constexpr uint32_t kResultLocked = 0x40000000u;
inline constexpr uint32_t kResultNotLocked = 0x20000000u;
inline constexpr uint32_t kResultKeyMismatch = 0x10000000u;

// Record layout: four key bytes, Flags, Encoding; a record without its
// Encoding byte is still read, with a plain key.
inline constexpr size_t kRecordSize = 6;
inline constexpr size_t kRecordMinimumSize = 5;
inline constexpr size_t kFlagsOffset = 4;
inline constexpr size_t kEncodingOffset = 5;
inline constexpr uint8_t kFlagLocked = 0x01;
inline constexpr uint8_t kFlagSecondary = 0x02;
inline constexpr uint8_t kEncodingPlain = 0;
inline constexpr uint8_t kEncodingPermuted = 1;

// Where each bit of a plain key byte lands in the permuted form: entry i is
// the stored image of the plain byte with only bit i set. Other components
// write permuted records with this same table, so it is pinned here by value.
inline constexpr std::array<uint8_t, 8> kPermutedImageOfBit = {0x08, 0x40, 0x20, 0x01, 0x80, 0x04, 0x02, 0x10};

// The permuted form of one key byte; the permutation moves bits
// independently, so a byte's image is the union of its bits' images.
constexpr uint8_t PermutedByte(uint8_t plain) {
  uint8_t image = 0;
  for (unsigned bit = 0; bit < 8; ++bit) {
    if ((plain >> bit) & 1u) image = static_cast<uint8_t>(image | kPermutedImageOfBit[bit]);
  }
  return image;
}

// The four key bytes as a record with `encoding` stores them.
inline std::array<uint8_t, 4> StoredKeyBytes(uint32_t key, uint8_t encoding) {
  std::array<uint8_t, 4> bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<uint8_t>(key >> (8 * i));
    if (encoding == kEncodingPermuted) bytes[i] = PermutedByte(bytes[i]);
  }
  return bytes;
}

// A whole record by its meaning, with the key in plain form.
struct FpRecord {
  uint32_t key = 0;
  uint8_t flags = 0;
  uint8_t encoding = kEncodingPlain;

  std::vector<uint8_t> Stored() const {
    std::array<uint8_t, 4> keyBytes = StoredKeyBytes(key, encoding);
    std::vector<uint8_t> bytes(keyBytes.begin(), keyBytes.end());
    bytes.push_back(flags);
    bytes.push_back(encoding);
    return bytes;
  }
};

}  // namespace tessaloran::contract
