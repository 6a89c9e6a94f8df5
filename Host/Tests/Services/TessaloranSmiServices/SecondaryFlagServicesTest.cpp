// The secondary-flag services 0x8D and 0x8E with the services enabled: each
// flag state against each function, with the lock set or clear.

#include <string>
#include <tuple>

#include "DriverBench.h"

namespace tessaloran::driver_tests {
namespace {

constexpr uint32_t kKey = 0x11223344u;
// These services hand Result back as they found it, bit 31 included.
constexpr uint32_t kIncomingResult = 0xC0FFEE11u;
// Flag bits the driver gives no meaning, present to show they are kept.
constexpr uint8_t kForeignFlags = 0xA4;

struct FlagTransition {
  const char* name;
  bool secondaryBefore;
  UINTN function;
  bool secondaryAfter;
  VariableTraffic traffic;
};

// Rows print as their name; gtest would otherwise dump their bytes.
void PrintTo(const FlagTransition& row, std::ostream* out) { *out << row.name; }

const FlagTransition kFlagTransitions[] = {
    {"ClearSet", false, kSetSecondary, true, {1, 1}},
    {"ClearClear", false, kClearSecondary, false, kNoTraffic},
    {"SetSet", true, kSetSecondary, true, kNoTraffic},
    {"SetClear", true, kClearSecondary, false, {1, 1}},
};

FpRecord RecordWith(bool locked, bool secondary) {
  return FpRecord{locked ? kKey : 0,
                  static_cast<uint8_t>(kForeignFlags | (locked ? kFlagLocked : 0) | (secondary ? kFlagSecondary : 0))};
}

class FlagTransitionTest : public ::testing::TestWithParam<std::tuple<FlagTransition, bool>> {};

TEST_P(FlagTransitionTest, MovesTheFlagOnlyWhenAskedForTheOtherStateAndLeavesResultAlone) {
  const auto& [row, locked] = GetParam();
  DriverBench bench;
  bench.BootEnabled(RecordWith(locked, row.secondaryBefore));

  SmiReport report = bench.Call(row.function, kKey, kIncomingResult);

  EXPECT_EQ(Status{report.status}, Status{EFI_SUCCESS});
  EXPECT_EQ(report.result, kIncomingResult);
  EXPECT_EQ(report.traffic, row.traffic);
  EXPECT_EQ(bench.platform.State(), (ServiceState{true, static_cast<uint8_t>(locked),
                                                  static_cast<uint8_t>(row.secondaryAfter), locked ? kKey : 0}));
  EXPECT_EQ(bench.RecordBytes(), RecordWith(locked, row.secondaryAfter).Stored());
  // The lock is as usable as before.
  EXPECT_EQ(bench.Call(kQueryLock).result, locked ? kResultLocked : kResultNone);
}

INSTANTIATE_TEST_SUITE_P(SecondaryFlagServices, FlagTransitionTest,
                         ::testing::Combine(::testing::ValuesIn(kFlagTransitions), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "WhileLocked" : "WhileUnlocked");
                         });

}  // namespace
}  // namespace tessaloran::driver_tests
