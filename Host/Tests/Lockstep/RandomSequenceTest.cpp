// Random sequences with fixed seeds: each one a boot on a random store, then
// SMIs, rewrites, deletions, fault plans and boots, the driver and the model
// in lockstep, on either MM core.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "DifferentialBench.h"
#include "ReferenceModel.h"
#include "ScenarioText.h"
#include "SequenceGenerator.h"

namespace tessaloran::differential_tests {
namespace {

constexpr uint64_t kSeeds[] = {1, 2, 3, 0x5EED, 0xC0FFEE, 20261222};
constexpr int kSequencesPerSeed = 400;
constexpr size_t kLongestSequence = 48;

class RandomSequencesOnMmCore : public ::testing::TestWithParam<MmCoreKind> {};

TEST_P(RandomSequencesOnMmCore, DriverAgreesWithModelAndKeepsItsInvariants) {
  lockstep::LockstepBench bench(GetParam());
  for (uint64_t seed : kSeeds) {
    lockstep::SequenceGenerator generator(seed);
    for (int index = 0; index < kSequencesPerSeed; ++index) {
      std::vector<Call> sequence = generator.Next(kLongestSequence);
      ASSERT_TRUE(Agrees(bench, sequence)) << "seed " << seed << ", sequence " << index;
    }
  }
}

// The soak's first run of a sequence makes it a call at a time from the
// bench's model: it must run, and hand back, the very calls Next makes from
// the same seed, each call counted once.
TEST_P(RandomSequencesOnMmCore, ARunThatMakesItsSequenceAsItGoesRunsTheSequenceNextMakes) {
  lockstep::LockstepBench bench(GetParam());
  for (uint64_t seed : {kSeeds[0], kSeeds[3]}) {
    lockstep::SequenceGenerator made(seed);
    lockstep::SequenceGenerator expected(seed);
    std::vector<Call> sequence;
    for (int index = 0; index < kSequencesPerSeed / 4; ++index) {
      unsigned long long stepsBefore = bench.StepsRun();
      std::optional<lockstep::Divergence> divergence = bench.RunGenerated(made, kLongestSequence, sequence);
      ASSERT_FALSE(divergence) << "seed " << seed << ", sequence " << index << ": " << divergence->what;
      ASSERT_EQ(lockstep::ScenarioScript(sequence), lockstep::ScenarioScript(expected.Next(kLongestSequence)))
          << "seed " << seed << ", sequence " << index;
      EXPECT_EQ(bench.StepsRun() - stepsBefore, sequence.size());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(MmCore, RandomSequencesOnMmCore, kBothMmCores, MmCoreName);

// The sequences reach every rule of the variable service that the driver's
// write-back can meet, most SMIs come after ExitBootServices, and some boots
// lack one of the driver's protocols, on a platform that honours its depex
// and on one that does not: counted on the model's outcomes.
TEST(RandomSequences, MeetEveryVariableServiceRuleTheDriverCanReach) {
  const std::map<model::Status, std::string> writeStatuses = {
      {model::kSuccess, "written"},
      {model::kInvalidParameter, "refused for its attributes"},
      {model::kUnsupported, "refused as a counter-based authenticated write"},
      {model::kSecurityViolation, "refused as an unsigned time-based write"},
      {model::kWriteProtected, "write-protected at runtime"},
      {model::kDeviceError, "failed by a fault plan"},
  };
  std::map<model::Status, unsigned> writes;
  unsigned smis = 0;
  unsigned smisAtRuntime = 0;
  unsigned writesWithoutFlash = 0;
  unsigned recordsHiddenAtRuntime = 0;
  unsigned bootsNotStarted = 0;
  unsigned entriesWithoutAProtocol = 0;
  lockstep::SequenceGenerator generator(kSeeds[0]);
  for (int index = 0; index < kSequencesPerSeed; ++index) {
    model::World world;
    for (const Call& call : generator.Next(kLongestSequence)) {
      model::Outcome outcome = model::Step(world, call);
      if (const auto* boot = std::get_if<BootCall>(&call)) {
        bool lacking = !boot->dispatcherPresent || !boot->variableServicePresent;
        bootsNotStarted += lacking && !boot->depexIgnored ? 1 : 0;
        entriesWithoutAProtocol += lacking && boot->depexIgnored ? 1 : 0;
      }
      if (std::holds_alternative<SmiCall>(call) && outcome.answered) {
        ++smis;
        smisAtRuntime += world.store.atRuntime ? 1 : 0;
        if (world.store.atRuntime && world.store.record && (world.store.record->attributes & 0x4) == 0) {
          ++recordsHiddenAtRuntime;
        }
      }
      for (const model::WriteSeen& write : outcome.writes) ++writes[write.status];
      auto succeeded = static_cast<unsigned>(
          std::count_if(outcome.writes.begin(), outcome.writes.end(),
                        [](const model::WriteSeen& write) { return write.status == model::kSuccess; }));
      writesWithoutFlash += succeeded - std::min(succeeded, outcome.flashWrites);
      world = std::move(outcome.after);
    }
  }
  for (const auto& [status, meaning] : writeStatuses) EXPECT_GT(writes[status], 0u) << "no write " << meaning;
  EXPECT_GT(writesWithoutFlash, 0u) << "no rewrite of the same data";
  EXPECT_GT(recordsHiddenAtRuntime, 0u) << "no SMI on a record without runtime access after ExitBootServices";
  EXPECT_GT(smisAtRuntime * 2, smis) << "most SMIs should come after ExitBootServices";
  EXPECT_GT(bootsNotStarted, 0u) << "no boot whose depex never held";
  EXPECT_GT(entriesWithoutAProtocol, 0u) << "no entry point started without one of its protocols";
}

}  // namespace
}  // namespace tessaloran::differential_tests
