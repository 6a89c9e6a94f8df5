// A scenario runs as a stream: each line's output is out before the next line
// is read, so a program can talk to the simulator line by line through pipes,
// and an error after some lines leaves their output in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "SimulatorProcess.h"
#include "SpawnedProcess.h"

namespace tessaloran::sim_tests {
namespace {

using test_support::Lines;
using test_support::ReadFile;
using test_support::ScratchDirectory;
using test_support::SpawnedProcess;
using test_support::SpawnOptions;

// tessaloran-sim run - with its standard input and output on pipes, and its
// standard error in a file.
SpawnedProcess InteractiveSimulator(const std::filesystem::path& errFile) {
  SpawnOptions options;
  options.arguments = {"run", "-"};
  options.errorFile = errFile.string();
  return SpawnedProcess(TESSALORAN_SIM_PATH, options);
}

TEST(Streaming, EachLineIsAnsweredBeforeTheNextIsSentAndAnErrorKeepsTheAnswers) {
  ScratchDirectory directory;
  std::filesystem::path errFile = directory.Path() / "stderr";
  SpawnedProcess simulator = InteractiveSimulator(errFile);

  simulator.Send("status 01\nrecord 000000000001\nboot\n");
  EXPECT_EQ(simulator.ReadLine(), "boot -> EFI_SUCCESS registered=0x85,0x87,0x88,0x8D,0x8E get=2 set=0");
  simulator.Send("# the lock, set\nsmi 0x85 0x12345678\n");
  EXPECT_EQ(simulator.ReadLine(),
            "smi 0x85 arg=0x12345678 result=0x00000000 -> EFI_SUCCESS result=0x00000000 get=1 set=1");
  simulator.Send("show record\n");
  EXPECT_EQ(simulator.ReadLine(), "record 87E2A4C00101 attrs=0x00000007");
  simulator.Send("smi 0x88 1 2 3\nshow state\n");

  simulator.CloseInput();
  EXPECT_EQ(simulator.Wait().exitStatus, 2);
  EXPECT_EQ(simulator.ReadLine(), "") << "no output after the error";
  EXPECT_EQ(ReadFile(errFile), "tessaloran-sim: <stdin>:7: unexpected argument '3' to 'smi'\n");
}

TEST(Streaming, OutputBeforeAnErrorFarIntoALongScenarioIsAllThere) {
  std::string scenario = "status 01\nrecord 000000000001\nboot\n";
  constexpr int kCommands = 20000;
  for (int index = 0; index < kCommands; ++index) scenario += index % 2 == 0 ? "smi 0x8D\n" : "smi 0x8E\n";
  scenario += "bogus\n";

  SimulatorRun run = RunSimulator({"run", "-"}, scenario);

  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.err, "tessaloran-sim: <stdin>:" + std::to_string(kCommands + 4) + ": unknown command 'bogus'\n");
  std::vector<std::string> out = Lines(run.out);
  ASSERT_EQ(out.size(), size_t{kCommands} + 1);
  EXPECT_EQ(out.back(), "smi 0x8E arg=0x00000000 result=0x00000000 -> EFI_SUCCESS result=0x00000000 get=1 set=1");
}

}  // namespace
}  // namespace tessaloran::sim_tests
