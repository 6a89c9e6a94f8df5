// The shell tool's scenarios whose tool command lines ran in OVMF with SMM
// under QEMU: every line the tool printed there, and every exit status the
// shell reported, is in the expected output. The simulated platform must go
// on printing exactly those lines.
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

// The edges of the two modules on four CPUs (QEMU -smp 4): incoming Result
// words, unknown and 64-bit function numbers by both routes, calls from every
// AP, the record rewritten by another component while the driver runs, keys
// in encodings 0 and 2.
TEST(OvmfEdges, ToolPrintsWhatItPrintedInOvmf) {
  std::string expected = ReadFile(kGoldenDirectory / "ovmf-edges.expected");

  SimulatorRun run = RunSimulator({"run", (kGoldenDirectory / "ovmf-edges.scenario").string()});

  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Lines(run.out), Lines(expected));
}

}  // namespace
}  // namespace tessaloran::sim_tests
