// The variable service with its non-volatile variables in an NV store image,
// as upstream's keeps them in flash: every rewrite takes new space, a full
// store is reclaimed during boot and refuses the write at OS runtime, and the
// variable driver reclaims on its own when it starts and at ReadyToBoot.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EfiStatusText.h"
#include "NvImageVariableStorage.h"
#include "NvStoreImage.h"
#include "VariableService.h"

namespace tessaloran {
namespace {

constexpr EFI_GUID kVendor = {0x89EFE6DE, 0x9CF2, 0x4B7F, {0x8F, 0x0B, 0xAE, 0xBB, 0xA5, 0xA2, 0x5B, 0x26}};
constexpr UINT32 kNvBsRt = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
const std::u16string kName = u"OrvaneTessaloranFpConfig";

// A 0x1000-byte variable area: each copy of the six-byte record takes
// 0x3C + 50 + 6 = 116 bytes, so about 34 fit.
std::vector<uint8_t> SmallImage() { return storage::NvStoreImage::BlankImage({0x1000, 2, 0x1000}); }

std::vector<uint8_t> Record(unsigned generation) {
  return {static_cast<uint8_t>(generation), static_cast<uint8_t>(generation >> 8), 0, 0, 1, 1};
}

// A variable service whose flash is `image`, reached as SMM code reaches it.
class FlashService {
 public:
  explicit FlashService(std::vector<uint8_t> bytes) : image(std::move(bytes)) {
    store.Configure(SettingsForImage(image));
    store.UseNonVolatileStorage(std::make_unique<NvImageVariableStorage>(image));
  }

  EFI_STATUS Set(std::vector<uint8_t> data, const std::u16string& name = kName) {
    std::u16string copy = name;
    return store.Protocol()->SmmSetVariable(reinterpret_cast<CHAR16*>(copy.data()), const_cast<EFI_GUID*>(&kVendor),
                                            kNvBsRt, data.size(), data.data());
  }

  std::vector<uint8_t> Get() {
    std::u16string name = kName;
    std::vector<uint8_t> data(16);
    UINTN size = data.size();
    EXPECT_EQ(store.Protocol()->SmmGetVariable(reinterpret_cast<CHAR16*>(name.data()), const_cast<EFI_GUID*>(&kVendor),
                                               nullptr, &size, data.data()),
              EFI_SUCCESS);
    data.resize(size);
    return data;
  }

  storage::NvStoreImage image;
  VariableService store;
};

TEST(FlashStore, RuntimeRewritesFillTheStoreThenTheNextBootReclaims) {
  FlashService service(SmallImage());
  service.store.Reset();
  ASSERT_EQ(service.Set(Record(0)), EFI_SUCCESS);
  service.store.ExitBootServices();
  unsigned reclaimsBefore = service.image.Reclaims();

  unsigned generation = 1;
  EFI_STATUS status = EFI_SUCCESS;
  while ((status = service.Set(Record(generation))) == EFI_SUCCESS) ++generation;

  EXPECT_EQ(EfiStatusName(status), "EFI_OUT_OF_RESOURCES");
  EXPECT_GT(generation, 20u) << "each rewrite took new space until the store was full";
  EXPECT_EQ(service.image.Reclaims(), reclaimsBefore) << "no reclaim at OS runtime";
  EXPECT_EQ(service.Get(), Record(generation - 1)) << "the last stored copy is still the variable";
  EXPECT_EQ(service.store.FlashWrites(), generation) << "the refused write wrote nothing";

  // The next boot: the same write takes the space of the old copies.
  service.store.Reset();
  EXPECT_EQ(service.Set(Record(generation)), EFI_SUCCESS);
  EXPECT_EQ(service.image.Reclaims(), reclaimsBefore + 1);
  EXPECT_EQ(service.Get(), Record(generation));
  EXPECT_EQ(storage::NvStoreImage(service.image.Bytes()).Variables(), service.image.Variables())
      << "the image reads back as the service left it";
}

// ReclaimForOS: before the OS runs, a store with less free space than the
// largest variable it takes (0x2800 bytes, an authenticated one, on a
// store of this size) is
// compacted, so that the OS starts with room; one with more is left alone.
TEST(FlashStore, ReadyToBootReclaimsAStoreWithLessRoomThanTheLargestVariable) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    unsigned rewrites;
    unsigned reclaims;
  };
  const Case cases[] = {
      // 0x3F9C bytes for variables: 80 copies of 116 bytes leave 0x1BDC.
      {"nearly full", storage::NvStoreImage::BlankImage({0x1000, 5, 0x4000}), 80, 1},
      {"with room", storage::NvStoreImage::BlankImage({0x1000, 5, 0x4000}), 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlashService service(c.bytes);
    service.store.Reset();
    for (unsigned generation = 0; generation < c.rewrites; ++generation) {
      ASSERT_EQ(service.Set(Record(generation)), EFI_SUCCESS);
    }
    ASSERT_EQ(service.image.Reclaims(), 0u);

    service.store.ExitBootServices();

    EXPECT_EQ(service.image.Reclaims(), c.reclaims);
    EXPECT_EQ(service.Get(), Record(c.rewrites - 1));
  }
}

// A write cut short leaves bytes other than 0xFF past the last variable;
// the variable driver compacts such a store when it starts.
TEST(FlashStore, DriverStartReclaimsAFreeSpaceThatIsNotErased) {
  storage::NvStoreImage written(SmallImage());
  ASSERT_EQ(written.Write({kName, kVendor, kNvBsRt, Record(7)}, storage::SpacePolicy::kReclaimWhenFull), EFI_SUCCESS);
  std::vector<uint8_t> bytes = written.Bytes();
  bytes[0x800] = 0x00;
  FlashService service(bytes);
  ASSERT_FALSE(service.image.FreeSpaceErased());

  service.store.Reset();

  EXPECT_TRUE(service.image.FreeSpaceErased());
  EXPECT_EQ(service.image.Reclaims(), 1u);
  EXPECT_EQ(service.Get(), Record(7));
}

}  // namespace
}  // namespace tessaloran
