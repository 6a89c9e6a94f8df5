// Copies of one variable left in transition, as a write cut short or a
// runtime write that found the store full leaves them: which copy is the
// variable, and what the next write, delete or reclaim keeps of them.
#include <gtest/gtest.h>

#include "ImageBuilder.h"

namespace tessaloran::storage_tests {
namespace {

using storage::SpacePolicy;

// Each copy of A with one byte of data is 0x3C + 4 + 1 bytes, 0x44 with
// its padding.
constexpr size_t kCopySize = 0x44;
constexpr uint8_t kInTransition = 0x3E;
constexpr uint8_t kDeleted = 0x3C;

// A written `values.size()` times: every copy but the last deleted, as the
// engine leaves them, then each copy's state byte set as `states` says.
std::vector<uint8_t> CopiesOfA(const std::vector<uint8_t>& values, const std::vector<uint8_t>& states) {
  NvStoreImage image(SmallImage());
  for (uint8_t value : values) EXPECT_EQ(image.Write(Var(u"A", {value}), SpacePolicy::kFailWhenFull), EFI_SUCCESS);
  std::vector<uint8_t> bytes = image.Bytes();
  for (size_t i = 0; i < states.size(); ++i) bytes[kFirstVariable + i * kCopySize + kStateOffset] = states[i];
  return bytes;
}

std::optional<std::vector<uint8_t>> DataOfA(const NvStoreImage& image) {
  std::optional<StoredVariable> found = image.Find(u"A", kVendorGuid);
  if (!found) return std::nullopt;
  return found->data;
}

// More than the free space of the small store takes, and within the size
// limit, so that a runtime write of it fails for space.
StoredVariable TooLargeForTheFreeSpace() { return Var(u"A", std::vector<uint8_t>(0xF00, 0x55)); }

TEST(NvStoreTransition, WithNoAddedCopyTheLastCopyInTransitionIsTheVariable) {
  NvStoreImage image(CopiesOfA({1, 2}, {kInTransition, kInTransition}));
  EXPECT_EQ(DataOfA(image), std::vector<uint8_t>{2});
  EXPECT_EQ(image.Variables().size(), 1u);
}

// A power loss between appending 2 and deleting 1, then a runtime write
// that marks 2 in transition and finds no room: the firmware still reads 2.
TEST(NvStoreTransition, RuntimeWriteThatFailsForSpaceLeavesTheNewestValue) {
  NvStoreImage image(CopiesOfA({1, 2}, {kInTransition, 0x3F}));
  std::vector<uint8_t> before = image.Bytes();

  EXPECT_EQ(image.Write(TooLargeForTheFreeSpace(), SpacePolicy::kFailWhenFull), EFI_OUT_OF_RESOURCES);

  EXPECT_EQ(Differences(before, image.Bytes()), (std::vector<size_t>{kFirstVariable + kCopySize + kStateOffset}))
      << "only the copy read is marked in transition";
  EXPECT_EQ(DataOfA(image), std::vector<uint8_t>{2});
  EXPECT_EQ(DataOfA(NvStoreImage(image.Bytes())), std::vector<uint8_t>{2});
}

TEST(NvStoreTransition, WriteAndDeleteRetireEveryOldCopy) {
  {
    NvStoreImage image(CopiesOfA({1, 2}, {kInTransition, kInTransition}));
    ASSERT_EQ(image.Write(Var(u"A", {3}), SpacePolicy::kFailWhenFull), EFI_SUCCESS);
    EXPECT_EQ(image.Bytes()[kFirstVariable + kStateOffset], kDeleted);
    EXPECT_EQ(image.Bytes()[kFirstVariable + kCopySize + kStateOffset], kDeleted);
    EXPECT_EQ(DataOfA(image), std::vector<uint8_t>{3});
  }
  {
    // Deleting only the copy read would bring the older one back.
    NvStoreImage image(CopiesOfA({1, 2}, {kInTransition, kInTransition}));
    ASSERT_EQ(image.Delete(u"A", kVendorGuid), EFI_SUCCESS);
    EXPECT_EQ(DataOfA(image), std::nullopt);
    EXPECT_EQ(DataOfA(NvStoreImage(image.Bytes())), std::nullopt);
  }
}

// A reclaim keeps of each variable the copy that reads as it, and of the
// variable it writes only the new copy.
TEST(NvStoreTransition, ReclaimKeepsTheValueThatReads) {
  {
    NvStoreImage image(CopiesOfA({1, 2}, {kInTransition, kInTransition}));
    ASSERT_EQ(image.Reclaim(), EFI_SUCCESS);
    EXPECT_EQ(DataOfA(image), std::vector<uint8_t>{2});
    EXPECT_EQ(image.Space().usedBytes, kCopySize) << "one copy left";
  }
  {
    NvStoreImage image(CopiesOfA({1, 2}, {kInTransition, kInTransition}));
    ASSERT_EQ(image.Write(TooLargeForTheFreeSpace(), SpacePolicy::kReclaimWhenFull), EFI_SUCCESS);
    EXPECT_EQ(image.Reclaims(), 1u);
    EXPECT_EQ(DataOfA(image), TooLargeForTheFreeSpace().data);
    NvStoreImage reread(image.Bytes());
    EXPECT_EQ(reread.Variables(), image.Variables());
    EXPECT_EQ(reread.Space().usedBytes, reread.Space().liveBytes) << "no older copy of A kept";
  }
}

}  // namespace
}  // namespace tessaloran::storage_tests
