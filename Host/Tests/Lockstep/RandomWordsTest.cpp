// The sequences' random words are std::mt19937_64's, word for word: the
// soak's seeds name the same sequences whichever engine draws them.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "RandomWords.h"

namespace tessaloran::differential_tests {
namespace {

// Past three rounds of the state, so that every twist after the first is
// drawn too.
constexpr int kDraws = 1000;

TEST(RandomWords, DrawTheWordsOfTheStandardEngineForEverySeed) {
  for (uint64_t seed : {uint64_t{0}, uint64_t{1}, uint64_t{5489}, uint64_t{0x9E3779B97F4A7C15}, UINT64_MAX}) {
    std::mt19937_64 standard(seed);
    lockstep::RandomWords words(seed);
    for (int draw = 0; draw < kDraws; ++draw) {
      ASSERT_EQ(words(), standard()) << "seed " << seed << ", draw " << draw;
    }
  }
}

// The value the C++ standard gives for the 10000th word of a
// default-constructed std::mt19937_64 (seed 5489).
TEST(RandomWords, TenThousandthWordOfTheDefaultSeedIsTheStandardsValue) {
  lockstep::RandomWords words(5489);
  uint64_t word = 0;
  for (int draw = 0; draw < 10000; ++draw) word = words();
  EXPECT_EQ(word, 9981545732273789042ull);
}

}  // namespace
}  // namespace tessaloran::differential_tests
