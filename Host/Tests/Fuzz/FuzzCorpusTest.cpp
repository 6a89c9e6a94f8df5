// The fuzzer's seed corpus, decoded as the fuzzer decodes it and run in
// lockstep: every seed keeps agreeing in the plain build too, and each one
// reaches the driver's services rather than stopping at the load, on
// either MM core, as the fuzz target runs each input.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "DifferentialBench.h"
#include "FuzzInput.h"

namespace tessaloran::differential_tests {
namespace {

std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class FuzzCorpusOnMmCore : public ::testing::TestWithParam<MmCoreKind> {};

TEST_P(FuzzCorpusOnMmCore, EverySeedAgreesAndRaisesSmis) {
  lockstep::LockstepBench bench(GetParam());
  size_t seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TESSALORAN_FUZZ_CORPUS_DIR)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::vector<uint8_t> bytes = FileBytes(entry.path());
    std::vector<Call> sequence = fuzz::DecodeFuzzInput(bytes.data(), bytes.size());
    size_t smis = 0;
    for (const Call& call : sequence) smis += std::holds_alternative<SmiCall>(call) ? 1 : 0;
    EXPECT_GE(smis, 2u);
    EXPECT_TRUE(Agrees(bench, sequence));
    ++seeds;
  }
  EXPECT_GT(seeds, 0u) << "no seed corpus in " << TESSALORAN_FUZZ_CORPUS_DIR;
}

INSTANTIATE_TEST_SUITE_P(MmCore, FuzzCorpusOnMmCore, kBothMmCores, MmCoreName);

TEST(FuzzCorpus, AnyBytesDecodeToABootedSequenceOfBoundedLength) {
  std::vector<uint8_t> noise(4096);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 37 + (i >> 3));
  for (size_t size : {size_t{0}, size_t{1}, size_t{7}, noise.size()}) {
    SCOPED_TRACE("input of " + std::to_string(size) + " bytes");
    std::vector<Call> sequence = fuzz::DecodeFuzzInput(noise.data(), size);
    ASSERT_GE(sequence.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<BootCall>(sequence[2]));
    EXPECT_LE(sequence.size(), fuzz::kLongestFuzzSequence + 1);
  }
}

}  // namespace
}  // namespace tessaloran::differential_tests
