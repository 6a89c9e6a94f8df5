// The output contract, pinned by a checked-in scenario and the exact stdout
// it must produce. The expected lines were worked out from the driver's
// documented behaviour, not copied from a run. Both MM cores print the same,
// but where upstream's cores differ (dispatcher-standalone.expected) and
// where the package has no Standalone MM build of a module: the platform's
// SecurityStatusLock is a DXE_SMM_DRIVER only, so under a Standalone MM core
// the status stays writable from the OS (contract-standalone.expected).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "SimulatorProcess.h"

namespace tessaloran::sim_tests {
namespace {

using test_support::Lines;
using test_support::ReadFile;

const std::filesystem::path kGoldenDirectory = TESSALORAN_SIM_GOLDEN_DIR;

// The simulator's arguments that boot an MM core, before the subcommand's.
std::vector<std::string> OnMmCore(const std::string& core, std::vector<std::string> run) {
  run.insert(run.begin(), {"--mm", core});
  return run;
}

class GoldenScenarioOnMmCore : public testing::TestWithParam<std::string> {};

TEST_P(GoldenScenarioOnMmCore, ContractScenarioPrintsExactlyTheExpectedLines) {
  std::string expected =
      ReadFile(kGoldenDirectory / (GetParam() == "standalone" ? "contract-standalone.expected" : "contract.expected"));

  SimulatorRun run = RunSimulator(OnMmCore(GetParam(), {"run", (kGoldenDirectory / "contract.scenario").string()}));

  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Lines(run.out), Lines(expected));  // line by line, for a readable failure
  EXPECT_EQ(run.out, expected);                // and byte for byte
}

TEST(GoldenScenario, ScenarioOnStandardInputPrintsTheSameLines) {
  std::string expected = ReadFile(kGoldenDirectory / "contract.expected");

  SimulatorRun run = RunSimulator({"run", "-"}, ReadFile(kGoldenDirectory / "contract.scenario"));

  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, expected);
}

// The dispatcher module's ways in: the CPU count, calls from an AP, the
// communication buffer and the software SMI dispatch option. Under a
// Standalone MM core a buffer in boot-services data is copied into the
// fixed communication buffer and served, where the traditional core refuses
// it once SMM is locked: upstream's two cores differ there.
TEST_P(GoldenScenarioOnMmCore, DispatcherScenarioPrintsExactlyTheExpectedLines) {
  std::string expected = ReadFile(
      kGoldenDirectory / (GetParam() == "standalone" ? "dispatcher-standalone.expected" : "dispatcher.expected"));

  SimulatorRun run = RunSimulator(OnMmCore(GetParam(), {"run", (kGoldenDirectory / "dispatcher.scenario").string()}));

  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Lines(run.out), Lines(expected));
}

// Registers forged without port access are served by no SMI of another
// source, and on the register route deny a real call only.
TEST_P(GoldenScenarioOnMmCore, ForgedCallScenarioPrintsExactlyTheExpectedLines) {
  std::string expected = ReadFile(kGoldenDirectory / "forged-call.expected");

  SimulatorRun run = RunSimulator(OnMmCore(GetParam(), {"run", (kGoldenDirectory / "forged-call.scenario").string()}));

  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Lines(run.out), Lines(expected));
}

// A long scenario repeats its lines: every part of a call line changes from
// one line to the next and back, a line repeats as another text, and other
// output comes between the calls. Each line prints as it would alone.
TEST(GoldenScenario, RepeatedAndChangingLinesPrintAsEachOnItsOwn) {
  std::string expected = ReadFile(kGoldenDirectory / "repeats.expected");

  SimulatorRun run = RunSimulator({"run", (kGoldenDirectory / "repeats.scenario").string()});

  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Lines(run.out), Lines(expected));
  EXPECT_EQ(run.out, expected);
}

// The longest line the reader takes, its command words at both ends, is a
// command like any other, and runs again when it repeats.
TEST(GoldenScenario, TheLongestLineRunsAndRepeats) {
  constexpr size_t kLongestLine = 65536;
  std::string line = "smi 0x88";
  line += std::string(kLongestLine - line.size() - 2, ' ') + " 0";
  ASSERT_EQ(line.size(), kLongestLine);

  SimulatorRun run = RunSimulator({"run", "-"}, "status 01\nrecord 000000000001\nboot\n" + line + "\n" + line + "\n");

  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  const std::string answer = "smi 0x88 arg=0x00000000 result=0x00000000 -> EFI_SUCCESS result=0x00000000 get=0 set=0";
  EXPECT_EQ(Lines(run.out),
            (std::vector<std::string>{"boot -> EFI_SUCCESS registered=0x85,0x87,0x88,0x8D,0x8E get=2 set=0", answer,
                                      answer}));
}

INSTANTIATE_TEST_SUITE_P(MmCore, GoldenScenarioOnMmCore, testing::Values("traditional", "standalone"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace tessaloran::sim_tests
