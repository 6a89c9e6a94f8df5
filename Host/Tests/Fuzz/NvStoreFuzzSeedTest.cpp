// The NV store fuzzer's seeds run as the fuzzer runs them, in every build:
// each image parses, takes writes, and keeps every invariant of the checked
// run; and the input form gives back the image it was made from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ImageBuilder.h"
#include "NvStoreFuzzInput.h"
#include "NvStoreRun.h"
#include "NvStoreSeeds.h"

namespace tessaloran::storage_tests {
namespace {

using fuzz::NvStoreSeed;

std::vector<NvStoreSeed> AllSeeds() {
  std::vector<NvStoreSeed> seeds = fuzz::BuiltInNvStoreSeeds();
  for (const auto& entry : std::filesystem::directory_iterator("/usr/share/OVMF")) {
    std::string name = entry.path().filename().string();
    if (name.find("VARS") == std::string::npos) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<NvStoreSeed> two = fuzz::NvStoreSeedsFromImage(name, bytes);
    seeds.insert(seeds.end(), std::make_move_iterator(two.begin()), std::make_move_iterator(two.end()));
  }
  return seeds;
}

TEST(NvStoreFuzzSeeds, EverySeedTakesWritesAndKeepsEveryInvariant) {
  unsigned reclaims = 0;
  unsigned refused = 0;
  size_t fromOvmf = 0;
  for (const NvStoreSeed& seed : AllSeeds()) {
    SCOPED_TRACE(seed.name);
    fuzz::NvStoreRun run = fuzz::RunNvStoreInput(fuzz::DecodeNvStoreFuzzInput(seed.input.data(), seed.input.size()));
    EXPECT_TRUE(run.parsed);
    EXPECT_FALSE(run.broken) << *run.broken;
    EXPECT_GT(run.writesDone, 0u);
    reclaims += run.reclaims;
    refused += run.refused;
    fromOvmf += seed.name.find("OVMF_VARS") == 0 ? 1 : 0;
  }
  EXPECT_GT(reclaims, 0u);
  EXPECT_GT(refused, 0u);
  EXPECT_GE(fromOvmf, 4u) << "Debian's OVMF stores are missing: install the ovmf package";
}

// The erased end of the store is left out of an input and comes back; past
// the store, a pattern stands for the fault-tolerant-write areas.
TEST(NvStoreFuzzInput, GivesBackTheStoreItWasMadeFrom) {
  std::vector<uint8_t> image = SmallImage(0x1000);
  NvStoreImage written(image);
  ASSERT_EQ(written.Write(Var(u"A", {1, 2, 3}), storage::SpacePolicy::kFailWhenFull), EFI_SUCCESS);

  std::vector<uint8_t> input = fuzz::EncodeNvStoreFuzzInput({}, written.Bytes());
  EXPECT_EQ(input.size(), fuzz::kNvStoreProgramBytes + kFirstVariable + 0x3C + 4 + 3);
  fuzz::NvStoreFuzzInput decoded = fuzz::DecodeNvStoreFuzzInput(input.data(), input.size());

  EXPECT_TRUE(decoded.operations.empty());
  ASSERT_EQ(decoded.image.size(), written.Bytes().size());
  EXPECT_TRUE(std::equal(decoded.image.begin(), decoded.image.begin() + 0x1000, written.Bytes().begin()));
  EXPECT_EQ(NvStoreImage(decoded.image).Variables(), written.Variables());
  EXPECT_NE(decoded.image[0x1000], 0xFF);

  // Bytes too few for any image still decode, to an image the engine refuses.
  EXPECT_FALSE(fuzz::RunNvStoreInput(fuzz::DecodeNvStoreFuzzInput(input.data(), 40)).parsed);
}

}  // namespace
}  // namespace tessaloran::storage_tests
