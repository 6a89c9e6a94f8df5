// The built-in demo: it runs, echoes what it runs, and its scenario text is
// an ordinary scenario that `run` executes to the same lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "SimulatorProcess.h"

namespace tessaloran::sim_tests {
namespace {

using test_support::Lines;

constexpr std::string_view kEcho = "# ";

bool IsEcho(const std::string& line) { return line.compare(0, kEcho.size(), kEcho) == 0; }

std::vector<std::string> WithoutEchoes(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(kept),
               [](const std::string& line) { return !IsEcho(line); });
  return kept;
}

// The commands of a scenario as a reader sees them: comments and
// surrounding blanks gone, blank lines skipped.
std::vector<std::string> Commands(const std::string& scenario) {
  std::vector<std::string> commands;
  for (std::string line : Lines(scenario)) {
    line.resize(std::min(line.find('#'), line.size()));
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    commands.push_back(line.substr(first, line.find_last_not_of(" \t") - first + 1));
  }
  return commands;
}

TEST(Demo, RunsToTheEndAndExitsZero) {
  SimulatorRun demo = RunSimulator({"demo"});

  EXPECT_EQ(demo.exitStatus, 0);
  EXPECT_EQ(demo.err, "");
  EXPECT_FALSE(WithoutEchoes(Lines(demo.out)).empty());
}

TEST(Demo, EchoesEveryCommandOfItsScenarioInOrder) {
  SimulatorRun demo = RunSimulator({"demo"});
  SimulatorRun scenario = RunSimulator({"demo", "--print-scenario"});
  ASSERT_EQ(scenario.exitStatus, 0);

  std::vector<std::string> echoed;
  for (const std::string& line : Lines(demo.out)) {
    if (IsEcho(line)) echoed.push_back(line.substr(kEcho.size()));
  }
  EXPECT_EQ(echoed, Commands(scenario.out));
}

TEST(Demo, PrintedScenarioRunThroughRunGivesTheSameLines) {
  SimulatorRun demo = RunSimulator({"demo"});
  SimulatorRun scenario = RunSimulator({"demo", "--print-scenario"});
  ASSERT_EQ(scenario.exitStatus, 0);
  EXPECT_EQ(scenario.err, "");

  SimulatorRun run = RunSimulator({"run", "-"}, scenario.out);

  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Lines(run.out), WithoutEchoes(Lines(demo.out)));
}

// The lifecycle ends on a platform whose security status is not 1, where
// every one of the five functions answers unavailable and the record stays.
TEST(Demo, EndsWithEveryFunctionAnsweringUnavailable) {
  std::vector<std::string> lines = WithoutEchoes(Lines(RunSimulator({"demo"}).out));
  auto disabled = std::find(lines.begin(), lines.end(), "state enabled=0 lock=1 secondary=0 key=0x0BADF00D");
  ASSERT_NE(disabled, lines.end());

  std::vector<std::string> answers;
  for (auto line = disabled; line != lines.end(); ++line) {
    if (line->rfind("smi ", 0) == 0) answers.push_back(line->substr(4, 4) + " " + line->substr(line->find("->")));
  }
  EXPECT_EQ(answers, (std::vector<std::string>{
                         "0x85 -> EFI_SUCCESS result=0x80000000 get=0 set=0",
                         "0x87 -> EFI_SUCCESS result=0x80000000 get=0 set=0",
                         "0x88 -> EFI_SUCCESS result=0x80000000 get=0 set=0",
                         "0x8D -> EFI_SUCCESS result=0x80000000 get=0 set=0",
                         "0x8E -> EFI_SUCCESS result=0x80000000 get=0 set=0",
                     }));
}

}  // namespace
}  // namespace tessaloran::sim_tests
