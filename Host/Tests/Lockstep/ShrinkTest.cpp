// The shrinker keeps only what a divergence needs.
#include <gtest/gtest.h>

#include <algorithm>

#include "Shrink.h"

namespace tessaloran::differential_tests {
namespace {

using model::Call;
using model::SmiCall;

// Calls of other kinds are passed over, as get_if gives null for them.
bool HasSmi(const std::vector<Call>& sequence, uint64_t function) {
  return std::any_of(sequence.begin(), sequence.end(), [function](const Call& call) {
    const auto* smi = std::get_if<SmiCall>(&call);
    return smi != nullptr && smi->function == function;
  });
}

// Each function number from 0 to 39 occurs once, so the pair 7, 31 is the one shortest answer.
TEST(Shrink, KeepsExactlyTheCallsTheDivergenceNeedsInTheirOrder) {
  std::vector<Call> sequence;
  for (uint64_t function = 0; function < 40; ++function) sequence.push_back(SmiCall{function, 0, 0});
  // Diverges when 7 comes before 31, wherever they stand.
  auto diverges = [](const std::vector<Call>& candidate) {
    auto at = [&](uint64_t function) {
      return std::find_if(candidate.begin(), candidate.end(),
                          [function](const Call& call) { return std::get<SmiCall>(call).function == function; });
    };
    // Both presence checks must come first. With 31 gone, at(31) is the end, and 7 would still
    // seem to come before it, so a candidate without 31 would count as diverging.
    return HasSmi(candidate, 7) && HasSmi(candidate, 31) && at(7) < at(31);
  };
  std::vector<Call> shortest = lockstep::ShrinkDivergingSequence(sequence, diverges);
  // The indexes below need both calls to be there.
  ASSERT_EQ(shortest.size(), 2u);
  EXPECT_EQ(std::get<SmiCall>(shortest[0]).function, 7u);
  EXPECT_EQ(std::get<SmiCall>(shortest[1]).function, 31u);
}

}  // namespace
}  // namespace tessaloran::differential_tests
