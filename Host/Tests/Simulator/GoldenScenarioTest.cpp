// The output contract, pinned by a checked-in scenario and the exact stdout
// it must produce. The expected lines were worked out from the driver's
// documented behaviour, not copied from a run.
#include <gtest/gtest.h>

#include "ScratchDirectory.h"
#include "SimulatorProcess.h"

namespace tessaloran::sim_tests {
namespace {

const std::filesystem::path kGoldenDirectory = TESSALORAN_SIM_GOLDEN_DIR;

TEST(GoldenScenario, ContractScenarioPrintsExactlyTheExpectedLines) {
  std::string expected = ReadFile(kGoldenDirectory / "contract.expected");

  SimulatorRun run = RunSimulator({"run", (kGoldenDirectory / "contract.scenario").string()});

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
// communication buffer and the software SMI dispatch option.
TEST(GoldenScenario, DispatcherScenarioPrintsExactlyTheExpectedLines) {
  std::string expected = ReadFile(kGoldenDirectory / "dispatcher.expected");

  SimulatorRun run = RunSimulator({"run", (kGoldenDirectory / "dispatcher.scenario").string()});

  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Lines(run.out), Lines(expected));
}

// Registers forged without port access are served by no SMI of another
// source, and on the register route deny a real call only.
TEST(GoldenScenario, ForgedCallScenarioPrintsExactlyTheExpectedLines) {
  std::string expected = ReadFile(kGoldenDirectory / "forged-call.expected");

  SimulatorRun run = RunSimulator({"run", (kGoldenDirectory / "forged-call.scenario").string()});

  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Lines(run.out), Lines(expected));
}

}  // namespace
}  // namespace tessaloran::sim_tests
