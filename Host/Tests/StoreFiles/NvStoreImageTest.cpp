// Reading and writing NV store images as the firmware's variable driver
// does: Debian's OVMF stores as they ship, and small images whose every
// changed byte the tests can account for.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ImageBuilder.h"

namespace tessaloran::storage_tests {
namespace {

using storage::SpacePolicy;

// PK and KEK are looked up under this GUID, db and dbx under the next one. A variable is found by
// name and GUID together, so the wrong one of the two finds nothing.
constexpr EFI_GUID kGlobalVariableGuid = {0x8BE4DF61, 0x93CA, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}};
constexpr EFI_GUID kImageSecurityDatabaseGuid = {
    0xD719B2CB, 0x3D3A, 0x4596, {0xA3, 0xBC, 0xDA, 0xD0, 0x0E, 0x67, 0x65, 0x6F}};
constexpr UINT32 kSecureBootAttributes = 0x27;  // NV, BS, RT, time-based authenticated write

// Returns the whole file. A missing file is only a non-fatal failure here, since gtest's ASSERT
// macros need a void function, and the caller then gets an empty vector.
std::vector<uint8_t> ReadOvmf(const std::string& name) {
  std::filesystem::path path = std::filesystem::path("/usr/share/OVMF") / name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path << " is missing: install Debian's ovmf package (Host/Scripts/ensure-packages.sh does)";
  // The stream-buffer iterators take the bytes raw; istream_iterator would skip those that look
  // like white space.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct OvmfStore {
  const char* file;
  size_t storeSize;
};

class OvmfStockStore : public testing::TestWithParam<OvmfStore> {};

TEST_P(OvmfStockStore, ReadsAsAnEmptyStoreAndTakesAVariable) {
  std::vector<uint8_t> stock = ReadOvmf(GetParam().file);
  NvStoreImage image(stock);
  EXPECT_TRUE(image.Variables().empty());
  EXPECT_EQ(image.Space().storeSize, GetParam().storeSize);
  EXPECT_EQ(image.Space().usedBytes, 0u);

  ASSERT_EQ(image.Write(Var(u"OrvaneSecurityStatus", {0x01}), SpacePolicy::kFailWhenFull), EFI_SUCCESS);

  // The new variable sits where the firmware puts the first one, and nothing
  // else of the image changed.
  std::vector<size_t> changed = Differences(stock, image.Bytes());
  // Stops the test here if nothing changed, as front() and back() of an empty vector are
  // undefined.
  ASSERT_FALSE(changed.empty());
  EXPECT_EQ(changed.front(), kFirstVariable);
  // The record is a 0x3C-byte header, the name's 20 characters and NUL in UTF-16 (42 bytes) and
  // one byte of data: 103 bytes, so the last changed offset is at most 102 past its start.
  EXPECT_LT(changed.back(), kFirstVariable + 0x3C + 42 + 1);
  // Parsing the bytes afresh shows that the variable is in the image itself and not just in the
  // object that wrote it.
  EXPECT_EQ(NvStoreImage(image.Bytes()).Variables(), image.Variables());
}

// Each size is that of the variable area less the 0x48-byte volume header before the store:
// 0x40000 - 0x48 = 0x3FFB8 and 0xE000 - 0x48 = 0xDFB8.
INSTANTIATE_TEST_SUITE_P(Debian, OvmfStockStore,
                         testing::Values(OvmfStore{"OVMF_VARS_4M.fd", 0x3FFB8}, OvmfStore{"OVMF_VARS.fd", 0xDFB8}),
                         [](const testing::TestParamInfo<OvmfStore>& info) {
                           return std::string(info.param.file).find("4M") != std::string::npos ? "Vars4M" : "Vars2M";
                         });

class OvmfSecureBootStore : public testing::TestWithParam<const char*> {};

TEST_P(OvmfSecureBootStore, ReadsTheEnrolledKeysInStoreOrder) {
  NvStoreImage image(ReadOvmf(GetParam()));
  std::vector<StoredVariable> variables = image.Variables();

  for (const char16_t* name : {u"PK", u"KEK", u"db", u"dbx"}) {
    // Narrows the name one character at a time, which holds because these names are plain ASCII.
    SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
    EFI_GUID guid = std::u16string(name) == u"PK" || std::u16string(name) == u"KEK" ? kGlobalVariableGuid
                                                                                    : kImageSecurityDatabaseGuid;
    std::optional<StoredVariable> found = image.Find(name, guid);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->attributes, kSecureBootAttributes);
    // A signature list has a 28-byte header, and its first entry opens with a 16-byte owner GUID:
    // 44 bytes before any signature data.
    EXPECT_GT(found->data.size(), 40u);  // at least one EFI_SIGNATURE_LIST
  }
  std::vector<std::u16string> names = Names(variables);
  // A name that is absent gives names.size(), which would pass as "later than" the others; the
  // lookups above have already required all four to exist. The lambda reads names by reference, so
  // it gives store order only until the sort below.
  auto position = [&](const std::u16string& name) {
    return std::find(names.begin(), names.end(), name) - names.begin();
  };
  // The enrolment wrote db, dbx and KEK, then PK, which ends setup mode.
  EXPECT_LT(position(u"db"), position(u"dbx"));
  EXPECT_LT(position(u"dbx"), position(u"KEK"));
  EXPECT_LT(position(u"KEK"), position(u"PK"));
  // The firmware's own rewrites left deleted copies, which are skipped.
  EXPECT_GT(image.Space().usedBytes, image.Space().liveBytes);
  // Sorting brings equal names side by side, which adjacent_find needs. It goes by name alone, so
  // one name under two GUIDs would count as a duplicate too.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "a variable listed twice";
}

INSTANTIATE_TEST_SUITE_P(Debian, OvmfSecureBootStore,
                         testing::Values("OVMF_VARS_4M.ms.fd", "OVMF_VARS_4M.snakeoil.fd", "OVMF_VARS.ms.fd"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           std::string id;
                           // gtest takes only letters, digits and underscores in a test name. The
                           // ".fd" is cut and other characters replaced: "OVMF_VARS_4M.ms.fd"
                           // becomes "OVMF_VARS_4M_ms".
                           for (char c : name.substr(0, name.size() - 3)) id += std::isalnum(c) ? c : '_';
                           return id;
                         });

TEST(NvStoreImage, RewriteMarksTheOldCopyDeletedAndAppendsTheNewOne) {
  NvStoreImage image(SmallImage());
  ASSERT_EQ(image.Write(Var(u"A", {1, 2, 3, 4, 5, 6}), SpacePolicy::kFailWhenFull), EFI_SUCCESS);
  // B stands between the two copies of A, so the rewrite has to append after it and A moves behind
  // B in store order.
  ASSERT_EQ(image.Write(Var(u"B", {9}), SpacePolicy::kFailWhenFull), EFI_SUCCESS);
  std::vector<uint8_t> before = image.Bytes();

  ASSERT_EQ(image.Write(Var(u"A", {6, 5, 4, 3, 2, 1}), SpacePolicy::kFailWhenFull), EFI_SUCCESS);

  // Header 0x3C, name "A\0" 4 bytes, data 6: 70 bytes, the next header at 72.
  // B: 0x3C + 4 + 1 = 65 bytes, the next header at 68.
  size_t appended = kFirstVariable + 72 + 68;
  std::vector<size_t> changed = Differences(before, image.Bytes());
  ASSERT_FALSE(changed.empty());
  // Differences lists offsets in ascending order, so the first is the old copy's state byte and
  // the second must already lie in the appended record.
  EXPECT_EQ(changed.front(), kFirstVariable + kStateOffset) << "only the old copy's state byte changes before the end";
  EXPECT_GE(changed[1], appended);
  EXPECT_LT(changed.back(), appended + 70);
  // Each step clears one bit, as flash allows without an erase: 0x3F added, 0x3E in transition,
  // 0x3C deleted.
  EXPECT_EQ(image.Bytes()[kFirstVariable + kStateOffset], 0x3C) << "added, in transition, then deleted";
  EXPECT_EQ(image.Bytes()[appended + kStateOffset], 0x3F);
  EXPECT_EQ(Names(image.Variables()), (std::vector<std::u16string>{u"B", u"A"}));
  EXPECT_EQ(image.Find(u"A", kVendorGuid)->data, (std::vector<uint8_t>{6, 5, 4, 3, 2, 1}));
}

TEST(NvStoreImage, UnchangedWriteTouchesNothing) {
  NvStoreImage image(SmallImage());
  ASSERT_EQ(image.Write(Var(u"A", {1, 2, 3}), SpacePolicy::kFailWhenFull), EFI_SUCCESS);
  std::vector<uint8_t> before = image.Bytes();

  // Name, GUID, attributes and data all match the live copy, so the write succeeds without using
  // any space for a new record.
  EXPECT_EQ(image.Write(Var(u"A", {1, 2, 3}), SpacePolicy::kFailWhenFull), EFI_SUCCESS);
  EXPECT_EQ(image.Bytes(), before);

  // Other attributes are a change.
  EXPECT_EQ(image.Write(Var(u"A", {1, 2, 3}, 0x3), SpacePolicy::kFailWhenFull), EFI_SUCCESS);
  EXPECT_EQ(image.Find(u"A", kVendorGuid)->attributes, 0x3u);
}

TEST(NvStoreImage, DeleteOnlyMarksTheLiveCopy) {
  NvStoreImage image(SmallImage());
  ASSERT_EQ(image.Write(Var(u"A", {1}), SpacePolicy::kFailWhenFull), EFI_SUCCESS);
  ASSERT_EQ(image.Write(Var(u"B", {2}), SpacePolicy::kFailWhenFull), EFI_SUCCESS);
  std::vector<uint8_t> before = image.Bytes();

  EXPECT_EQ(image.Delete(u"A", kVendorGuid), EFI_SUCCESS);
  EXPECT_EQ(Differences(before, image.Bytes()), (std::vector<size_t>{kFirstVariable + kStateOffset}));
  // A plain delete clears just the deleted bit, 0x3F to 0x3D. There is no new copy to wait for, so
  // the transition bit stays set, unlike the 0x3C a rewrite leaves.
  EXPECT_EQ(image.Bytes()[kFirstVariable + kStateOffset], 0x3D);
  EXPECT_EQ(Names(image.Variables()), (std::vector<std::u16string>{u"B"}));
  EXPECT_EQ(image.Delete(u"A", kVendorGuid), EFI_NOT_FOUND);
  EXPECT_FALSE(NvStoreImage(image.Bytes()).Find(u"A", kVendorGuid));
}

TEST(NvStoreImage, SameNameUnderAnotherGuidIsAnotherVariable) {
  constexpr EFI_GUID kOther = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  NvStoreImage image(SmallImage());
  ASSERT_EQ(image.Write(Var(u"A", {1}), SpacePolicy::kFailWhenFull), EFI_SUCCESS);
  ASSERT_EQ(image.Write(Var(u"A", {2}, kNvBsRt, kOther), SpacePolicy::kFailWhenFull), EFI_SUCCESS);

  // The first value is still there, so the second write did not take this record for an old copy
  // of its own variable.
  EXPECT_EQ(image.Find(u"A", kVendorGuid)->data, std::vector<uint8_t>{1});
  EXPECT_EQ(image.Find(u"A", kOther)->data, std::vector<uint8_t>{2});
  EXPECT_EQ(image.Variables().size(), 2u);
}

// A write interrupted between appending the new copy and deleting the old
// leaves both: the added copy is the variable, and the next write retires
// both. An old copy in transition with no added one is still the variable.
TEST(NvStoreImage, CopiesLeftInTransitionReadAsTheFirmwareReadsThem) {
  NvStoreImage image(SmallImage());
  ASSERT_EQ(image.Write(Var(u"A", {1}), SpacePolicy::kFailWhenFull), EFI_SUCCESS);
  ASSERT_EQ(image.Write(Var(u"A", {2}), SpacePolicy::kFailWhenFull), EFI_SUCCESS);
  std::vector<uint8_t> bytes = image.Bytes();
  // The finished rewrite left 0x3C here. Setting the deleted bit again gives the moment before the
  // last step, with the second copy still at 0x3F.
  bytes[kFirstVariable + kStateOffset] = 0x3E;  // the old copy back in transition

  NvStoreImage interrupted(bytes);
  EXPECT_EQ(interrupted.Variables().size(), 1u);
  EXPECT_EQ(interrupted.Find(u"A", kVendorGuid)->data, std::vector<uint8_t>{2});
  ASSERT_EQ(interrupted.Write(Var(u"A", {3}), SpacePolicy::kFailWhenFull), EFI_SUCCESS);
  EXPECT_EQ(interrupted.Bytes()[kFirstVariable + kStateOffset], 0x3C);
  // The second copy starts 68 bytes on: 0x3C + 4 + 1 = 65, padded to a 4-byte boundary. It goes
  // from 0x3F to 0x3C, the first from 0x3E to 0x3C.
  EXPECT_EQ(interrupted.Bytes()[kFirstVariable + 68 + kStateOffset], 0x3C);
  EXPECT_EQ(interrupted.Find(u"A", kVendorGuid)->data, std::vector<uint8_t>{3});

  // Only the old copy, in transition: the new copy never completed.
  std::vector<uint8_t> alone = SmallImage();
  NvStoreImage single(alone);
  ASSERT_EQ(single.Write(Var(u"A", {7}), SpacePolicy::kFailWhenFull), EFI_SUCCESS);
  alone = single.Bytes();
  alone[kFirstVariable + kStateOffset] = 0x3E;
  EXPECT_EQ(NvStoreImage(alone).Find(u"A", kVendorGuid)->data, std::vector<uint8_t>{7});
}

TEST(NvStoreImage, RecordsNeverCompletedAreNotVariables) {
  NvStoreImage image(SmallImage());
  ASSERT_EQ(image.Write(Var(u"A", {1}), SpacePolicy::kFailWhenFull), EFI_SUCCESS);
  ASSERT_EQ(image.Write(Var(u"B", {2}), SpacePolicy::kFailWhenFull), EFI_SUCCESS);
  for (uint8_t state : {0xFF, 0x7F}) {
    std::vector<uint8_t> bytes = image.Bytes();
    // Only the state changes. The record's start mark and sizes stay intact, so the scan can step
    // over it and still reach B.
    bytes[kFirstVariable + kStateOffset] = state;
    SCOPED_TRACE(state);
    EXPECT_EQ(Names(NvStoreImage(bytes).Variables()), (std::vector<std::u16string>{u"B"}));
  }
}

TEST(NvStoreImage, RefusesWritesTheStoreCannotHold) {
  // The limit of 0x100 counts the whole record, header and name included, and the last two writes
  // of this test sit on either side of it.
  NvStoreImage image(SmallImage(0x4000), {0x100, 0x200});
  std::vector<uint8_t> before = image.Bytes();
  // With reclaiming allowed, these refusals concern the variable itself; lack of space would give
  // EFI_OUT_OF_RESOURCES.
  EXPECT_EQ(image.Write(Var(u"", {1}), SpacePolicy::kReclaimWhenFull), EFI_INVALID_PARAMETER);
  // The length is passed because a string built from the literal alone would end at the first NUL
  // and be the valid name "A".
  EXPECT_EQ(image.Write(Var(std::u16string(u"A\0B", 3), {1}), SpacePolicy::kReclaimWhenFull), EFI_INVALID_PARAMETER);
  EXPECT_EQ(image.Write(Var(u"A", {}), SpacePolicy::kReclaimWhenFull), EFI_INVALID_PARAMETER);
  EXPECT_EQ(image.Write(Var(u"A", {1}, 0), SpacePolicy::kReclaimWhenFull), EFI_INVALID_PARAMETER);
  // 0x47 is the append-write bit 0x40 on top of 0x07; the next case adds the hardware-error-record
  // bit 0x08 instead.
  EXPECT_EQ(image.Write(Var(u"A", {1}, 0x47), SpacePolicy::kReclaimWhenFull), EFI_INVALID_PARAMETER);
  EXPECT_EQ(image.Write(Var(u"A", {1}, 0x0F), SpacePolicy::kReclaimWhenFull), EFI_INVALID_PARAMETER);
  // 0x3C + 4 + 0xC1 = 0x101 bytes: one over the limit.
  EXPECT_EQ(image.Write(Var(u"A", std::vector<uint8_t>(0xC1, 0)), SpacePolicy::kReclaimWhenFull),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(image.Bytes(), before);
  // 0x3C + 4 + 0xC0 = 0x100 bytes, exactly the limit, so the bound is inclusive.
  EXPECT_EQ(image.Write(Var(u"A", std::vector<uint8_t>(0xC0, 0)), SpacePolicy::kReclaimWhenFull), EFI_SUCCESS);
}

}  // namespace
}  // namespace tessaloran::storage_tests
