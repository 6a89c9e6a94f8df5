// Each bench case raises its SMI in the state it names: the answer and the
// variable traffic are those of that state, the traffic is the least the
// behaviour needs, and after the case's restore steps the same SMI answers
// the same again, so that a benchmark loop measures one state throughout.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <set>
#include <string>

#include "SmiCases.h"

namespace tessaloran::bench {

// Failure messages and memcheck see the case's id, not its bytes.
void PrintTo(const SmiCase& smiCase, std::ostream* out) { *out << smiCase.id; }

namespace {

class SmiCaseTest : public testing::TestWithParam<SmiCase> {};

TEST_P(SmiCaseTest, AnswersAsItsStateWithTheLeastVariableTraffic) {
  const SmiCase& smiCase = GetParam();
  auto platform = std::make_unique<SimulatedPlatform>();
  PrepareCase(*platform, smiCase);
  // The software-dispatch cases reach the dispatcher through a child of the
  // board's software SMI dispatcher, the others through its own root handler.
  EXPECT_EQ(platform->SwDispatch().ChildCount(), smiCase.route == SmiRoute::kSoftwareDispatch ? 1u : 0u);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first SMI" : "after the restore steps");
    SmiReport report = RaiseMeasured(*platform, smiCase);
    EXPECT_TRUE(report.registered);
    EXPECT_EQ(report.status, EFI_SUCCESS);
    EXPECT_EQ(report.result, smiCase.expectedResult);
    EXPECT_EQ(report.traffic.gets, smiCase.leastTraffic.gets);
    EXPECT_EQ(report.traffic.sets, smiCase.leastTraffic.sets);
    RestoreCase(*platform, smiCase);
  }
}

INSTANTIATE_TEST_SUITE_P(BenchCases, SmiCaseTest, testing::ValuesIn(SmiCases()),
                         [](const testing::TestParamInfo<SmiCase>& info) {
                           std::string name;
                           for (char c : info.param.id) name += (c == '-') ? '_' : c;
                           return name;
                         });

// The table covers each function and, for each, the states that decide what
// it does, and every way into the dispatcher; ids name files and benchmarks,
// so they are unique.
TEST(SmiCaseTable, CoversEveryFunctionEnabledAndDisabledWithUniqueIds) {
  std::set<std::string> ids;
  std::set<std::string> enabled;
  std::set<std::string> disabled;
  for (const SmiCase& smiCase : SmiCases()) {
    EXPECT_TRUE(ids.insert(smiCase.id).second) << smiCase.id;
    (smiCase.enabled ? enabled : disabled).insert(smiCase.function);
  }
  std::set<std::string> all = {"0x85", "0x87", "0x88", "0x8D", "0x8E"};
  EXPECT_EQ(enabled, all);
  EXPECT_EQ(disabled, all);
  std::set<SmiRoute> routes;
  for (const SmiCase& smiCase : SmiCases()) routes.insert(smiCase.route);
  EXPECT_EQ(routes.size(), 3u);
}

}  // namespace
}  // namespace tessaloran::bench
