// A store fills as flash does: every rewrite takes new space, a full store
// is reclaimed at boot time and refuses the write at OS runtime.
#include <gtest/gtest.h>

#include "ImageBuilder.h"

namespace tessaloran::storage_tests {
namespace {

using storage::SpacePolicy;

// Rewrites of a six-byte record in a 0x1000-byte variable area: each copy is
// 0x3C + 50 + 6 = 116 bytes, so about 34 fit.
StoredVariable Record(unsigned generation) {
  return Var(u"OrvaneTessaloranFpConfig",
             {static_cast<uint8_t>(generation), static_cast<uint8_t>(generation >> 8), 0, 0, 1, 1});
}

TEST(NvStoreReclaim, BootTimeWritesReclaimAndKeepEveryOtherVariable) {
  NvStoreImage image(SmallImage());
  ASSERT_EQ(image.Write(Var(u"OrvaneSecurityStatus", {1}), SpacePolicy::kReclaimWhenFull), EFI_SUCCESS);
  ASSERT_EQ(image.Write(Var(u"Other", {0xAA, 0xBB}), SpacePolicy::kReclaimWhenFull), EFI_SUCCESS);
  std::vector<uint8_t> tail(image.Bytes().begin() + 0x1000, image.Bytes().end());

  for (unsigned generation = 0; generation < 200; ++generation) {
    ASSERT_EQ(image.Write(Record(generation), SpacePolicy::kReclaimWhenFull), EFI_SUCCESS) << generation;
  }

  EXPECT_GE(image.Reclaims(), 5u);
  EXPECT_EQ(Names(image.Variables()),
            (std::vector<std::u16string>{u"OrvaneSecurityStatus", u"Other", u"OrvaneTessaloranFpConfig"}));
  EXPECT_EQ(image.Find(u"OrvaneTessaloranFpConfig", kVendorGuid)->data, Record(199).data);
  EXPECT_EQ(image.Find(u"Other", kVendorGuid)->data, (std::vector<uint8_t>{0xAA, 0xBB}));
  EXPECT_EQ(std::vector<uint8_t>(image.Bytes().begin() + 0x1000, image.Bytes().end()), tail)
      << "the fault-tolerant-write areas were touched";
  // A reclaimed store reads back the same, and holds the live copies first.
  NvStoreImage reread(image.Bytes());
  EXPECT_EQ(reread.Variables(), image.Variables());
  EXPECT_LE(reread.Space().liveBytes, reread.Space().usedBytes);
}

TEST(NvStoreReclaim, ReclaimCompactsToTheLiveVariablesInStoreOrder) {
  NvStoreImage image(SmallImage());
  ASSERT_EQ(image.Write(Var(u"First", {1}), SpacePolicy::kReclaimWhenFull), EFI_SUCCESS);
  ASSERT_EQ(image.Write(Var(u"Gone", {2}), SpacePolicy::kReclaimWhenFull), EFI_SUCCESS);
  ASSERT_EQ(image.Write(Var(u"Last", {3}), SpacePolicy::kReclaimWhenFull), EFI_SUCCESS);
  ASSERT_EQ(image.Delete(u"Gone", kVendorGuid), EFI_SUCCESS);
  unsigned generation = 0;
  while (image.Reclaims() == 0) {
    ASSERT_EQ(image.Write(Record(generation++), SpacePolicy::kReclaimWhenFull), EFI_SUCCESS);
  }

  // Right after the reclaim: First, Last, then the record that triggered it,
  // and nothing deleted left behind.
  EXPECT_EQ(Names(image.Variables()), (std::vector<std::u16string>{u"First", u"Last", u"OrvaneTessaloranFpConfig"}));
  EXPECT_EQ(image.Space().usedBytes, image.Space().liveBytes);
  EXPECT_EQ(image.Bytes()[kFirstVariable + 2], 0x3F);
}

TEST(NvStoreReclaim, RuntimeWriteToAFullStoreFailsAndKeepsTheVariable) {
  NvStoreImage image(SmallImage());
  unsigned generation = 0;
  EFI_STATUS status = EFI_SUCCESS;
  while ((status = image.Write(Record(generation), SpacePolicy::kFailWhenFull)) == EFI_SUCCESS) ++generation;

  EXPECT_EQ(status, EFI_OUT_OF_RESOURCES);
  EXPECT_GT(generation, 20u);
  EXPECT_EQ(image.Reclaims(), 0u);
  EXPECT_EQ(image.Find(u"OrvaneTessaloranFpConfig", kVendorGuid)->data, Record(generation - 1).data)
      << "the last stored copy is still the variable";

  // The next boot-time write reclaims and succeeds.
  EXPECT_EQ(image.Write(Record(generation), SpacePolicy::kReclaimWhenFull), EFI_SUCCESS);
  EXPECT_EQ(image.Reclaims(), 1u);
  EXPECT_EQ(image.Find(u"OrvaneTessaloranFpConfig", kVendorGuid)->data, Record(generation).data);
}

TEST(NvStoreReclaim, StoreFullOfLiveVariablesRefusesTheWriteUnchanged) {
  NvStoreImage image(SmallImage(), {0x1000, 0x1000});
  EFI_STATUS status = EFI_SUCCESS;
  for (unsigned i = 0; status == EFI_SUCCESS; ++i) {
    status = image.Write(Var(u"V" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                 std::u16string(1, static_cast<char16_t>(u'a' + i / 26)),
                             std::vector<uint8_t>(200, static_cast<uint8_t>(i))),
                         SpacePolicy::kReclaimWhenFull);
  }
  EXPECT_EQ(status, EFI_OUT_OF_RESOURCES);
  std::vector<StoredVariable> held = image.Variables();
  EXPECT_EQ(NvStoreImage(image.Bytes()).Variables(), held);
}

// Bytes that are not erased past the last variable (a write cut short):
// the firmware reclaims at its next boot, and so does the next write here.
TEST(NvStoreReclaim, DirtyFreeSpaceIsReclaimedByTheNextWrite) {
  NvStoreImage clean(SmallImage());
  ASSERT_EQ(clean.Write(Var(u"A", {1}), SpacePolicy::kReclaimWhenFull), EFI_SUCCESS);
  std::vector<uint8_t> bytes = clean.Bytes();
  bytes[0x800] = 0x00;

  NvStoreImage image(bytes);
  EXPECT_EQ(image.Write(Var(u"A", {1}, 0x3), SpacePolicy::kFailWhenFull), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(image.Write(Var(u"B", {2}), SpacePolicy::kReclaimWhenFull), EFI_SUCCESS);
  EXPECT_EQ(image.Reclaims(), 1u);
  EXPECT_EQ(image.Bytes()[0x800], 0xFF);
  EXPECT_EQ(Names(image.Variables()), (std::vector<std::u16string>{u"A", u"B"}));
}

}  // namespace
}  // namespace tessaloran::storage_tests
