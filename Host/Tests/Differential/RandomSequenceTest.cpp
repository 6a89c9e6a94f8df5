// Random sequences with fixed seeds: each one a boot on a random store, then
// SMIs, rewrites, deletions, fault plans and boots, the driver and the model
// in lockstep.
#include <cstdint>

#include "DifferentialBench.h"
#include "SequenceGenerator.h"

namespace tessaloran::differential_tests {
namespace {

constexpr uint64_t kSeeds[] = {1, 2, 3, 0x5EED, 0xC0FFEE, 20261222};
constexpr int kSequencesPerSeed = 400;
constexpr size_t kLongestSequence = 48;

TEST(RandomSequences, DriverAgreesWithModelAndKeepsItsInvariants) {
  lockstep::LockstepBench bench;
  for (uint64_t seed : kSeeds) {
    lockstep::SequenceGenerator generator(seed);
    for (int index = 0; index < kSequencesPerSeed; ++index) {
      std::vector<Call> sequence = generator.Next(kLongestSequence);
      ASSERT_TRUE(Agrees(bench, sequence)) << "seed " << seed << ", sequence " << index;
    }
  }
}

}  // namespace
}  // namespace tessaloran::differential_tests
