// A damaged or foreign image is refused with a message that says what is
// wrong, before anything could be written.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "ImageBuilder.h"
#include "NvStoreLayout.h"

namespace tessaloran::storage_tests {
namespace {

using storage::NvStoreFormatError;
using storage::SpacePolicy;

void Put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}
void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Makes the volume header's checksum right again after a change to it.
void FixChecksum(std::vector<uint8_t>& bytes) {
  Put16(bytes, 0x32, 0);
  uint16_t sum = 0;
  for (size_t i = 0; i < 0x48; i += 2) sum = static_cast<uint16_t>(sum + (bytes[i] | bytes[i + 1] << 8));
  Put16(bytes, 0x32, static_cast<uint16_t>(0x10000 - sum));
}

std::vector<uint8_t> ImageWithOneVariable() {
  NvStoreImage image(SmallImage());
  EXPECT_EQ(image.Write(Var(u"A", {1, 2}), SpacePolicy::kFailWhenFull), EFI_SUCCESS);
  return image.Bytes();
}

struct Damage {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> apply;
  const char* message;  // a part of the error message
};

// Names a case in test listings, in place of its bytes.
void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class DamagedImage : public testing::TestWithParam<Damage> {};

TEST_P(DamagedImage, IsRefused) {
  std::vector<uint8_t> bytes = ImageWithOneVariable();
  GetParam().apply(bytes);
  try {
    NvStoreImage image(bytes);
    FAIL() << "accepted";
  } catch (const NvStoreFormatError& error) {
    EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos) << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Volume, DamagedImage,
    testing::Values(Damage{"Truncated", [](auto& b) { b.resize(0x40); }, "too short for a firmware volume"},
                    Damage{"Signature", [](auto& b) { b[0x28] = 'X'; }, "no firmware volume signature"},
                    Damage{"Checksum", [](auto& b) { b[0x2C] ^= 1; }, "checksum is wrong"},
                    Damage{"Revision",
                           [](auto& b) {
                             b[0x37] = 1;
                             FixChecksum(b);
                           },
                           "revision 1 is not 2"},
                    Damage{"HeaderLength",
                           [](auto& b) {
                             Put16(b, 0x30, 0x40);
                             FixChecksum(b);
                           },
                           "header length 0x40 is impossible"},
                    Damage{"FileSystem",
                           [](auto& b) {
                             b[0x10] ^= 0xFF;
                             FixChecksum(b);
                           },
                           "is not the NV data file system"},
                    Damage{"VolumeLongerThanFile", [](auto& b) { b.resize(0x1800); },
                           "does not fit the 0x1800-byte image"},
                    Damage{"BlockMap",
                           [](auto& b) {
                             Put32(b, 0x38, 3);
                             FixChecksum(b);
                           },
                           "block map covers 0x3000 bytes, the volume 0x2000"},
                    Damage{"BlockMapWithoutEnd",
                           [](auto& b) {
                             Put32(b, 0x40, 1);
                             Put32(b, 0x44, 1);
                             FixChecksum(b);
                           },
                           "block map has no end entry"},
                    Damage{"PlainFormat",
                           [](auto& b) {
                             const uint8_t plain[] = {0x16, 0x36, 0xCF, 0xDD, 0x75, 0x32, 0x64, 0x41,
                                                      0x98, 0xB6, 0xFE, 0x85, 0x70, 0x7F, 0xFE, 0x7D};
                             std::copy(std::begin(plain), std::end(plain), b.begin() + 0x48);
                           },
                           "non-authenticated format"},
                    Damage{"NoStoreHeader", [](auto& b) { b[0x48] ^= 0xFF; }, "no authenticated variable store header"},
                    Damage{"NotFormatted", [](auto& b) { b[0x48 + 0x14] = 0xFF; }, "is not formatted and healthy"},
                    Damage{"NotHealthy", [](auto& b) { b[0x48 + 0x15] = 0xFF; }, "is not formatted and healthy"},
                    Damage{"StoreLargerThanVolume", [](auto& b) { Put32(b, 0x48 + 0x10, 0x2000); },
                           "variable store size 0x2000 does not fit"},
                    Damage{"LiveVariableRunsPastTheStore", [](auto& b) { Put32(b, 0x64 + 0x28, 0x10000); },
                           "variable at offset 0x64 runs past the end of the store"},
                    Damage{"NameWithoutNul", [](auto& b) { b[0x64 + 0x3C + 2] = 'B'; },
                           "variable at offset 0x64 has no NUL-terminated UTF-16 name"},
                    Damage{"OddNameSize", [](auto& b) { Put32(b, 0x64 + 0x24, 3); }, "no NUL-terminated UTF-16 name"}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// Images that made a write report success and lose the variable.
INSTANTIATE_TEST_SUITE_P(
    LosingWrites, DamagedImage,
    testing::Values(
        // Size 0xFB6 ends the store at 0xFFE, two bytes short of a header
        // boundary: a reclaim moving the last record would lay the records
        // after it off the boundary, where no scan finds them.
        Damage{"StoreEndsOffTheHeaderBoundary", [](auto& b) { Put32(b, 0x48 + 0x10, 0xFB6); },
               "variable store at offset 0x48 of size 0xFB6 ends at offset 0xFFE, not on a 4-byte boundary"},
        // The one variable (A, data 01 02) with attributes 0, the append
        // bit, or its data size cut to 0.
        Damage{"LiveVariableOfAttributes0", [](auto& b) { Put32(b, 0x64 + 0x04, 0); },
               "variable 'A' at offset 0x64 (attributes 0x00000000, 2 bytes of data): upstream's variable service "
               "holds no variable of attributes 0"},
        Damage{"LiveVariableWithTheAppendBit", [](auto& b) { Put32(b, 0x64 + 0x04, 0x47); },
               "never stores the append-write attribute"},
        Damage{"LiveVariableOfNoData", [](auto& b) { Put32(b, 0x64 + 0x28, 0); }, "holds no variable of no data"},
        // The same, followed by a record cut short (start id, state 0x7F,
        // the rest erased): the scan stops there, and the check must not.
        Damage{"AppendBitBeforeARecordCutShort",
               [](auto& b) {
                 Put32(b, 0x64 + 0x04, 0x47);
                 Put16(b, 0xA8, 0x55AA);
                 b[0xA8 + 0x02] = 0x7F;
               },
               "never stores the append-write attribute"},
        // The record of A (0x3C + 4 + 2 bytes, padded to 0x44) again right
        // after it, also added, with other data.
        Damage{"TwoAddedCopiesOfOneVariable",
               [](auto& b) {
                 std::copy_n(b.begin() + 0x64, 0x44, b.begin() + 0x64 + 0x44);
                 b[0x64 + 0x44 + 0x3C + 4] = 9;
               },
               "variable 'A' 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26 has two added copies, at offset 0x64 and at offset "
               "0xA8"}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// Only live copies must be variables a store holds: a deleted or never
// completed record may hold anything, as a power loss leaves it.
TEST(NvStoreImage, RecordsNoLongerLiveAreNotChecked) {
  for (uint8_t state : {0x3C, 0x7F}) {
    SCOPED_TRACE(state);
    std::vector<uint8_t> bytes = ImageWithOneVariable();
    bytes[0x64 + 0x02] = state;
    Put32(bytes, 0x64 + 0x04, 0);
    std::copy_n(bytes.begin() + 0x64, 0x44, bytes.begin() + 0x64 + 0x44);
    bytes[0x64 + 0x44 + 0x02] = 0x3F;
    bytes[0x64 + 0x44 + 0x04] = 0x07;
    EXPECT_EQ(NvStoreImage(bytes).Variables().size(), 1u);
  }
}

TEST(NvStoreImage, TellsAnImageByItsSignature) {
  EXPECT_TRUE(NvStoreImage::LooksLikeImage(SmallImage()));
  std::vector<uint8_t> text(0x100, 'x');
  EXPECT_FALSE(NvStoreImage::LooksLikeImage(text));
  EXPECT_FALSE(NvStoreImage::LooksLikeImage({}));
}

}  // namespace
}  // namespace tessaloran::storage_tests
