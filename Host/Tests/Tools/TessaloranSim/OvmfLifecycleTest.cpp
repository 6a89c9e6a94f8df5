// The shell tool's scenarios whose tool command lines ran in OVMF with SMM
// under QEMU, traditional and Standalone MM: every line the tool printed
// there, and every exit status the shell reported, is in the expected
// output, the same for both. The simulated platform must go on printing
// exactly those lines on both MM cores.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "ScratchDirectory.h"
#include "SimulatorProcess.h"

namespace tessaloran::sim_tests {
namespace {

using test_support::Lines;
using test_support::ReadFile;

const std::filesystem::path kGoldenDirectory = TESSALORAN_SIM_GOLDEN_DIR;

const std::string kMmCores[] = {"traditional", "standalone"};

class OvmfLifecycle : public testing::TestWithParam<std::tuple<int, std::string>> {};

TEST_P(OvmfLifecycle, ToolPrintsWhatItPrintedInOvmf) {
  const auto& [cpus, core] = GetParam();
  std::string scenario = "cpus " + std::to_string(cpus) + "\n" + ReadFile(kGoldenDirectory / "ovmf-lifecycle.scenario");
  std::string expected = ReadFile(kGoldenDirectory / ("ovmf-lifecycle-cpus" + std::to_string(cpus) + ".expected"));

  SimulatorRun run = RunSimulator({"--mm", core, "run", "-"}, scenario);

  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Lines(run.out), Lines(expected));
}

INSTANTIATE_TEST_SUITE_P(QemuSmp, OvmfLifecycle, testing::Combine(testing::Values(1, 2), testing::ValuesIn(kMmCores)),
                         [](const testing::TestParamInfo<std::tuple<int, std::string>>& info) {
                           return "Cpus" + std::to_string(std::get<0>(info.param)) + "_" + std::get<1>(info.param);
                         });

// The edges of the two modules on four CPUs (QEMU -smp 4): incoming Result
// words, unknown and 64-bit function numbers by both routes, calls from every
// AP, the record rewritten by another component while the driver runs, keys
// in encodings 0 and 2.
class OvmfEdges : public testing::TestWithParam<std::string> {};

TEST_P(OvmfEdges, ToolPrintsWhatItPrintedInOvmf) {
  std::string expected = ReadFile(kGoldenDirectory / "ovmf-edges.expected");

  SimulatorRun run = RunSimulator({"--mm", GetParam(), "run", (kGoldenDirectory / "ovmf-edges.scenario").string()});

  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Lines(run.out), Lines(expected));
}

INSTANTIATE_TEST_SUITE_P(MmCore, OvmfEdges, testing::ValuesIn(kMmCores),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace tessaloran::sim_tests
