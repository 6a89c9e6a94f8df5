// What an operating system's caller sees, pinned by checked-in scenarios:
// the registers each CPU of one SMI reads back (raise), and tessaloran-smi's
// command lines at OS runtime (os), whose lines the same command lines
// printed in a Linux guest on OVMF with the package's modules.
#include <gtest/gtest.h>

#include "ScratchDirectory.h"
#include "SimulatorProcess.h"

namespace tessaloran::sim_tests {
namespace {

using test_support::Lines;
using test_support::ReadFile;

const std::filesystem::path kGoldenDirectory = TESSALORAN_SIM_GOLDEN_DIR;

class OsCallerScenario : public testing::TestWithParam<const char*> {};

TEST_P(OsCallerScenario, PrintsExactlyTheExpectedLines) {
  std::string name = GetParam();
  std::string expected = ReadFile(kGoldenDirectory / (name + ".expected"));

  SimulatorRun run = RunSimulator({"run", (kGoldenDirectory / (name + ".scenario")).string()});

  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Lines(run.out), Lines(expected));
}

INSTANTIATE_TEST_SUITE_P(Golden, OsCallerScenario, testing::Values("registers", "os-lifecycle"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "registers" ? "Registers" : "OsLifecycle";
                         });

TEST(OsCallerScenario, OsBeforeExitBootServicesIsRefused) {
  SimulatorRun run = RunSimulator({"run", "-"}, "status 01\nboot\nos query\n");

  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.err,
            "tessaloran-sim: <stdin>:3: 'os' runs an operating system's program: run 'exit-boot-services' first\n");
}

TEST(OsCallerScenario, RaiseFromACpuThePlatformLacksIsRefused) {
  SimulatorRun run = RunSimulator({"run", "-"}, "raise 0x88 on 0,1\n");

  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.err, "tessaloran-sim: <stdin>:1: CPU 1 is not there: the platform has 1 (see 'cpus')\n");
}

}  // namespace
}  // namespace tessaloran::sim_tests
