#include "NvStoreSeeds.h"

#include <iterator>
#include <utility>

#include "NvStoreFuzzInput.h"
#include "NvStoreImage.h"
#include "NvStoreLayout.h"

namespace tessaloran::fuzz {
namespace {

using storage::NvStoreImage;
using storage::SpacePolicy;
using storage::StoredVariable;
using Kind = NvStoreOperationKind;

constexpr EFI_GUID kVendorGuid = {0x89EFE6DE, 0x9CF2, 0x4B7F, {0x8F, 0x0B, 0xAE, 0xBB, 0xA5, 0xA2, 0x5B, 0x26}};
constexpr EFI_GUID kStatusGuid = {0x6FFDA036, 0xD369, 0x48D9, {0x99, 0xA7, 0x4B, 0xD7, 0xC3, 0x10, 0x2D, 0x2C}};

// Rewrites a variable held and one of the fuzzer's own, deletes, makes a
// write that fails for space, reclaims, and carries the variables through a
// text store.
const std::vector<NvStoreOperation> kRewrites = {
    {Kind::kWriteReclaiming, 0x00, 6, 0x01},
    {Kind::kWriteFailingWhenFull, 0xC3, 1, 0x02},
    {Kind::kDelete, 0x01, 0, 0},
    {Kind::kTextRoundTrip, 0, 0, 0},
    {Kind::kLargeWrite, 0xC0, 0x30, 0x00},
    {Kind::kReclaim, 0, 0, 0},
    {Kind::kWriteReclaiming, 0xC1, 1, 0x01},
    {Kind::kTextRoundTrip, 0, 0, 0},
};
// Large writes until the store is reclaimed, then one that cannot fit.
const std::vector<NvStoreOperation> kFill = {
    {Kind::kLargeWrite, 0xC0, 0x10, 0x01},
    {Kind::kLargeWrite, 0xC4, 0x10, 0x03},
    {Kind::kLargeWrite, 0xC0, 0x30, 0x05},
    {Kind::kLargeWrite, 0xC4, 0x87, 0x00},
    {Kind::kWriteFailingWhenFull, 0x00, 6, 0x07},
    {Kind::kReclaim, 0, 0, 0},
    {Kind::kDelete, 0xC0, 0, 0},
    {Kind::kTextRoundTrip, 0, 0, 0},
};

StoredVariable Var(const std::u16string& name, std::vector<uint8_t> data, const EFI_GUID& guid = kVendorGuid) {
  return {name, guid, 0x7, std::move(data)};
}

// Two 4 KiB blocks of store and one standing for the fault-tolerant-write
// areas: small enough to fill in a few writes.
NvStoreImage SmallImage() { return NvStoreImage(NvStoreImage::BlankImage({0x1000, 3, 0x2000})); }

std::vector<uint8_t> Written(NvStoreImage image, const std::vector<StoredVariable>& variables) {
  for (const StoredVariable& variable : variables) image.Write(variable, SpacePolicy::kReclaimWhenFull);
  return image.Bytes();
}

// A written twice; the two copies' state bytes then as given (a power loss
// between appending the new copy and deleting the old, or a runtime write
// that marked the newer copy and found no room).
std::vector<uint8_t> TwoCopiesOfA(uint8_t firstState, uint8_t secondState) {
  constexpr size_t kFirst = 0x64;
  constexpr size_t kCopy = 0x44;  // 0x3C + "A\0" + 1 byte, padded
  std::vector<uint8_t> bytes = Written(SmallImage(), {Var(u"A", {1}), Var(u"A", {2})});
  bytes[kFirst + storage::nvlayout::kVarState] = firstState;
  bytes[kFirst + kCopy + storage::nvlayout::kVarState] = secondState;
  return bytes;
}

// A record whose header was never completed after the last variable: the
// free space is not erased, and the next write reclaims.
std::vector<uint8_t> CutShort() {
  using namespace storage::nvlayout;
  NvStoreImage image = SmallImage();
  image.Write(Var(u"A", {1, 2, 3}), SpacePolicy::kReclaimWhenFull);
  std::vector<uint8_t> bytes = image.Bytes();
  size_t free = 0x64 + image.Space().usedBytes;
  WriteField<uint16_t>(bytes, free + kVarStartId, kVarStartIdValue);
  WriteField<uint8_t>(bytes, free + kVarState, kVarHeaderValidOnly);
  return bytes;
}

std::vector<uint8_t> NearlyFull() {
  NvStoreImage image = SmallImage();
  for (char16_t letter = u'A';; ++letter) {
    if (image.Write(Var(std::u16string(1, letter), std::vector<uint8_t>(600, 0x5A)), SpacePolicy::kFailWhenFull) !=
        EFI_SUCCESS) {
      break;
    }
  }
  return image.Bytes();
}

}  // namespace

std::vector<NvStoreSeed> NvStoreSeedsFromImage(const std::string& name, const std::vector<uint8_t>& image) {
  return {{name + "-rewrites", EncodeNvStoreFuzzInput(kRewrites, image)},
          {name + "-fill", EncodeNvStoreFuzzInput(kFill, image)}};
}

std::vector<NvStoreSeed> BuiltInNvStoreSeeds() {
  const std::vector<uint8_t> record = {0x87, 0xE2, 0xA4, 0xC0, 0x01, 0x01};
  const std::pair<const char*, std::vector<uint8_t>> images[] = {
      {"small-empty", SmallImage().Bytes()},
      {"small-rewritten",
       Written(SmallImage(), {Var(u"OrvaneSecurityStatus", {1}, kStatusGuid), Var(u"OrvaneTessaloranFpConfig", record),
                              Var(u"A", {1}), Var(u"B", {2, 2}), Var(u"A", {3}), Var(u"Boot 0001", {4})})},
      {"small-power-loss", TwoCopiesOfA(storage::nvlayout::kVarAddedInTransition, storage::nvlayout::kVarAdded)},
      {"small-in-transition",
       TwoCopiesOfA(storage::nvlayout::kVarAddedInTransition, storage::nvlayout::kVarAddedInTransition)},
      {"small-cut-short", CutShort()},
      {"small-nearly-full", NearlyFull()},
      {"ovmf-4m-provisioned",
       Written(NvStoreImage(NvStoreImage::BlankImage(storage::NvImageGeometry::Ovmf4M())),
               {Var(u"OrvaneSecurityStatus", {1}, kStatusGuid), Var(u"OrvaneTessaloranFpConfig", record)})},
  };
  std::vector<NvStoreSeed> seeds;
  for (const auto& [name, image] : images) {
    std::vector<NvStoreSeed> two = NvStoreSeedsFromImage(name, image);
    seeds.insert(seeds.end(), std::make_move_iterator(two.begin()), std::make_move_iterator(two.end()));
  }
  return seeds;
}

}  // namespace tessaloran::fuzz
