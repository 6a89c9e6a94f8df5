// The key encoding routines of the module, called directly. The stored
// form of a permuted key is shared with other components that write the
// record, so the tests pin the bit mapping by value.

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <string>
#include <vector>

#include "SmiContract.h"
#include "TessaloranSmiServices.h"

namespace tessaloran::driver_tests {
namespace {

using namespace contract;

TEST(PermuteKeyBits, RefusesANullBufferOrAnEmptyLengthAndChangesNothing) {
  std::array<UINT8, 4> bytes = {0x78, 0x56, 0x34, 0x12};
  const std::array<UINT8, 4> before = bytes;

  EXPECT_FALSE(PermuteKeyBits(nullptr, 4));
  EXPECT_FALSE(PermuteKeyBits(bytes.data(), 0));
  EXPECT_EQ(bytes, before);
}

TEST(PermuteKeyBits, MovesEveryBitToThePositionTheRecordFormatPins) {
  for (unsigned bit = 0; bit < 8; ++bit) {
    SCOPED_TRACE("bit " + std::to_string(bit));
    UINT8 byte = static_cast<UINT8>(1u << bit);

    ASSERT_TRUE(PermuteKeyBits(&byte, 1));

    EXPECT_EQ(byte, kPermutedImageOfBit[bit]);
    EXPECT_NE(byte, 1u << bit) << "the bit stayed in place";
  }
}

TEST(PermuteKeyBits, StoresAKnownKeyAsPinned) {
  // Key 0x12345678 as another component would write it with encoding 1.
  std::array<UINT8, 4> bytes = {0x78, 0x56, 0x34, 0x12};

  ASSERT_TRUE(PermuteKeyBits(bytes.data(), bytes.size()));

  EXPECT_EQ(bytes, (std::array<UINT8, 4>{0x87, 0xE2, 0xA4, 0xC0}));
}

TEST(PermuteKeyBits, AgreesWithThePinnedMappingForEveryByteAndUndoesItself) {
  std::vector<UINT8> bytes(256);
  std::iota(bytes.begin(), bytes.end(), 0);

  ASSERT_TRUE(PermuteKeyBits(bytes.data(), bytes.size()));
  for (unsigned value = 0; value < 256; ++value) {
    EXPECT_EQ(bytes[value], PermutedByte(static_cast<uint8_t>(value))) << "byte " << value;
  }

  ASSERT_TRUE(PermuteKeyBits(bytes.data(), bytes.size()));
  for (unsigned value = 0; value < 256; ++value) {
    EXPECT_EQ(bytes[value], value) << "round trip of byte " << value;
  }
}

TEST(PermuteKeyBits, TouchesOnlyTheBytesItIsGiven) {
  std::array<UINT8, 6> bytes = {0x01, 0x01, 0x01, 0x01, 0x01, 0x01};

  ASSERT_TRUE(PermuteKeyBits(bytes.data(), 4));

  EXPECT_EQ(bytes, (std::array<UINT8, 6>{0x08, 0x08, 0x08, 0x08, 0x01, 0x01}));
}

// Whole groups of four bytes and the bytes after the last group take
// different paths; every length up to three groups and a tail, at every
// alignment, must permute each of its bytes alike and nothing around them.
TEST(PermuteKeyBits, PermutesEveryLengthAndAlignmentByteByByte) {
  constexpr size_t kGuard = 4;
  for (size_t offset = 0; offset < 4; ++offset) {
    for (size_t length = 1; length <= 15; ++length) {
      SCOPED_TRACE("offset " + std::to_string(offset) + ", length " + std::to_string(length));
      std::vector<UINT8> bytes(kGuard + offset + length + kGuard);
      std::iota(bytes.begin(), bytes.end(), UINT8{0x35});
      std::vector<UINT8> expected = bytes;
      for (size_t index = 0; index < length; ++index) {
        expected[kGuard + offset + index] = PermutedByte(expected[kGuard + offset + index]);
      }

      ASSERT_TRUE(PermuteKeyBits(bytes.data() + kGuard + offset, length));

      EXPECT_EQ(bytes, expected);
    }
  }
}

TEST(ApplyKeyEncoding, ActsAsEveryEncodingValueSays) {
  const std::array<UINT8, 4> plain = {0x78, 0x56, 0x34, 0x12};
  for (unsigned encoding = 0; encoding < 256; ++encoding) {
    SCOPED_TRACE("encoding " + std::to_string(encoding));
    std::array<UINT8, 4> bytes = plain;

    EFI_STATUS status = ApplyKeyEncoding(static_cast<UINT8>(encoding), bytes.data(), bytes.size());

    if (encoding == kEncodingPermuted) {
      EXPECT_EQ(status, EFI_SUCCESS);
      EXPECT_EQ(bytes, (std::array<UINT8, 4>{0x87, 0xE2, 0xA4, 0xC0}));
    } else {
      EXPECT_EQ(status, encoding == kEncodingPlain ? EFI_SUCCESS : EFI_NOT_READY);
      EXPECT_EQ(bytes, plain);
    }
  }
}

TEST(ApplyKeyEncoding, PermutedWithNothingToPermuteIsNotReady) {
  std::array<UINT8, 4> bytes = {0x78, 0x56, 0x34, 0x12};
  const std::array<UINT8, 4> before = bytes;

  EXPECT_EQ(ApplyKeyEncoding(kEncodingPermuted, nullptr, 4), EFI_NOT_READY);
  EXPECT_EQ(ApplyKeyEncoding(kEncodingPermuted, bytes.data(), 0), EFI_NOT_READY);
  EXPECT_EQ(bytes, before);
  // The plain encoding has nothing to do, so it does not look at the buffer.
  EXPECT_EQ(ApplyKeyEncoding(kEncodingPlain, nullptr, 0), EFI_SUCCESS);
}

}  // namespace
}  // namespace tessaloran::driver_tests
