// The shell tool's lifecycle scenario, whose tool command lines ran in OVMF
// with SMM under QEMU (-smp 1 and -smp 2): every line the tool printed there,
// and every exit status the shell reported, is in the expected output. The
// simulated platform must go on printing exactly those lines.
#include <gtest/gtest.h>

#include <string>

#include "ScratchDirectory.h"
#include "SimulatorProcess.h"

namespace tessaloran::sim_tests {
namespace {

const std::filesystem::path kGoldenDirectory = TESSALORAN_SIM_GOLDEN_DIR;

class OvmfLifecycle : public testing::TestWithParam<int> {};

TEST_P(OvmfLifecycle, ToolPrintsWhatItPrintedInOvmf) {
  const int cpus = GetParam();
  std::string scenario = "cpus " + std::to_string(cpus) + "\n" + ReadFile(kGoldenDirectory / "ovmf-lifecycle.scenario");
  std::string expected = ReadFile(kGoldenDirectory / ("ovmf-lifecycle-cpus" + std::to_string(cpus) + ".expected"));

  SimulatorRun run = RunSimulator({"run", "-"}, scenario);

  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Lines(run.out), Lines(expected));
}

INSTANTIATE_TEST_SUITE_P(QemuSmp, OvmfLifecycle, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& info) { return "Cpus" + std::to_string(info.param); });

}  // namespace
}  // namespace tessaloran::sim_tests
