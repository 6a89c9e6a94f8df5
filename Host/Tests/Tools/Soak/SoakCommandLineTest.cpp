// tessaloran-soak refuses counts it cannot mean, before it runs anything,
// and runs the ones it can.
#include <gtest/gtest.h>

#include <regex>

#include "ToolProcess.h"

namespace tessaloran::sim_tests {
namespace {

using test_support::RunProgram;
using test_support::ToolRun;

// Starts the soak program as a separate process and checks its exit status and both output
// streams. A table of bad arguments drives one parameterized test, which expects status 2, one
// error line and no output. Good arguments are run for real, and the summary line is taken apart
// to compare steps and jobs.
ToolRun RunSoak(const std::vector<std::string>& arguments) { return RunProgram(TESSALORAN_SOAK_PATH, arguments); }

struct BadCount {
  std::vector<std::string> arguments;
  std::string message;  // what follows "tessaloran-soak: "
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadCount. Failures then show the arguments instead of the raw bytes of the row.
void PrintTo(const BadCount& row, std::ostream* out) { *out << testing::PrintToString(row.arguments); }

const std::string kHint = "; see 'tessaloran-soak --help'";

// Malformed text and numbers outside the range get different messages. Limits are tried just
// outside, such as 0 and 257 for jobs. 18446744073709551616 is 2^64, which no 64-bit integer
// holds, yet it must be reported as out of range. 4294967297 is 2^32 + 1 and would pass as 1 job
// if cut to 32 bits.
std::vector<BadCount> BadCounts() {
  return {
      // A negative count used to wrap to 2^64 - 5 steps and run without end.
      {{"--steps", "-5"}, "--steps: '-5' is not a number (decimal, or hex with 0x)"},
      {{"--steps", "0"}, "--steps: '0' is out of range (1 to 1000000000000)"},
      {{"--steps", "1000000000001"}, "--steps: '1000000000001' is out of range (1 to 1000000000000)"},
      {{"--steps", "18446744073709551616"}, "--steps: '18446744073709551616' is out of range (1 to 1000000000000)"},
      {{"--steps", "1e6"}, "--steps: '1e6' is not a number (decimal, or hex with 0x)"},
      {{"--steps", "+5"}, "--steps: '+5' is not a number (decimal, or hex with 0x)"},
      {{"--steps", "0x"}, "--steps: '0x' is not a number (decimal, or hex with 0x)"},
      {{"--steps", ""}, "--steps: '' is not a number (decimal, or hex with 0x)"},
      {{"--steps"}, "--steps: 1 required N missing"},
      {{"--seed", "-1"}, "--seed: '-1' is not a number (decimal, or hex with 0x)"},
      {{"--seed", "0x10000000000000000"}, "--seed: '0x10000000000000000' is out of range (0 to 18446744073709551615)"},
      {{"--seed", "seed"}, "--seed: 'seed' is not a number (decimal, or hex with 0x)"},
      {{"--jobs", "0"}, "--jobs: '0' is out of range (1 to 256)"},
      {{"--jobs", "-2"}, "--jobs: '-2' is not a number (decimal, or hex with 0x)"},
      {{"--jobs", "257"}, "--jobs: '257' is out of range (1 to 256)"},
      {{"--jobs", "4294967297"}, "--jobs: '4294967297' is out of range (1 to 256)"},
      {{"--max-length", "0"}, "--max-length: '0' is out of range (1 to 100000)"},
      {{"--max-length", "100001"}, "--max-length: '100001' is out of range (1 to 100000)"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"1000"}, "unexpected argument '1000'"},
  };
}

class SoakBadCountTest : public testing::TestWithParam<BadCount> {};

TEST_P(SoakBadCountTest, IsRefusedWithOneLineBeforeAnythingRuns) {
  ToolRun run = RunSoak(GetParam().arguments);

  EXPECT_EQ(run.exitStatus, 2);
  // Any run ends in a summary line on this stream, so an empty one shows that no run was
  // completed.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "tessaloran-soak: " + GetParam().message + kHint + "\n");
}

INSTANTIATE_TEST_SUITE_P(Table, SoakBadCountTest, testing::ValuesIn(BadCounts()));

TEST(SoakCommandLine, CountsInDecimalOrHexRunAndEndInOneSummaryLine) {
  struct Case {
    std::vector<std::string> arguments;
    unsigned long long leastSteps;  // a job finishes the sequence it is in
    const char* jobs;
  };
  // A leading zero is decimal, not octal: "010" is ten steps.
  for (const Case& good : {Case{{"--steps", "010", "--seed", "0x5EED"}, 10, "1"},
                           Case{{"--steps", "0x40", "--jobs", "2", "--seed", "18446744073709551615"}, 64, "2"},
                           Case{{"--steps", "100", "--max-length", "1"}, 100, "1"}}) {
    // The rows also cover the largest seed, 2^64 - 1, and sequences of length 1. Where no job
    // count is given, the summary must say 1.
    SCOPED_TRACE(testing::PrintToString(good.arguments));
    ToolRun run = RunSoak(good.arguments);

    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    std::smatch summary;
    // The pattern must match the entire output, so an extra line fails it. The captures point into
    // run.out, which has to stay unchanged while they are used.
    ASSERT_TRUE(std::regex_match(run.out, summary,
                                 std::regex("steps ([0-9]+) sequences [0-9]+ jobs ([0-9]+) seconds [0-9.]+ steps/s "
                                            "[0-9]+ divergences none\n")))
        << run.out;
    // The count may exceed the request but not fall short of it, hence a lower bound and not
    // equality.
    EXPECT_GE(std::stoull(summary[1]), good.leastSteps);
    EXPECT_EQ(summary[2], good.jobs);
  }
}

TEST(SoakCommandLine, HelpAndVersion) {
  ToolRun help = RunSoak({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  for (const char* mention : {"--steps", "--seed", "--jobs", "--max-length", "Exit status", "Examples:"}) {
    EXPECT_NE(help.out.find(mention), std::string::npos) << mention;
  }

  ToolRun version = RunSoak({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  // Only the start is compared, so a new version number does not break the test.
  EXPECT_EQ(version.out.rfind("tessaloran-soak (TessaloranPkg) ", 0), 0u) << version.out;
}

}  // namespace
}  // namespace tessaloran::sim_tests
