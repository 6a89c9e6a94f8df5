// Whatever ends a run of the simulator, the private copy of the driver image
// it loads is not left behind in the temporary directory: the copy lives in
// memory only.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "SimulatorProcess.h"
#include "SpawnedProcess.h"

namespace tessaloran::sim_tests {
namespace {

using test_support::ScratchDirectory;
using test_support::SpawnedProcess;
using test_support::SpawnOptions;

std::vector<std::string> Leftovers(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  std::transform(std::filesystem::directory_iterator(directory), std::filesystem::directory_iterator(),
                 std::back_inserter(names),
                 [](const std::filesystem::directory_entry& entry) { return entry.path().filename().string(); });
  return names;
}

// A simulator reading its scenario from a pipe, with TMPDIR in `temporary`:
// it has booted the driver and waits for the next line when the test ends
// it.
SpawnedProcess WaitingSimulator(const std::filesystem::path& temporary) {
  SpawnOptions options;
  options.arguments = {"run", "-"};
  options.environment = {{"TMPDIR", temporary.string()}};
  return SpawnedProcess(TESSALORAN_SIM_PATH, options);
}

TEST(ImageCopy, NothingIsLeftByASimulatorEndedBySignal) {
  for (int signal : {SIGTERM, SIGINT, SIGKILL, SIGPIPE}) {
    SCOPED_TRACE(strsignal(signal));
    ScratchDirectory temporary;
    SpawnedProcess simulator = WaitingSimulator(temporary.Path());
    simulator.Send("status 01\nboot\n");
    ASSERT_EQ(simulator.ReadLine().rfind("boot -> EFI_SUCCESS", 0), 0u);

    if (signal == SIGPIPE) {
      // As `| head` does: the reader goes away and the next line written
      // has nowhere to go.
      simulator.CloseOutput();
      simulator.Send("show state\n");
    } else {
      kill(simulator.Pid(), signal);
    }

    EXPECT_EQ(simulator.Wait().signal, signal);
    EXPECT_EQ(Leftovers(temporary.Path()), std::vector<std::string>{});
  }
}

TEST(ImageCopy, NothingIsLeftByAnImageThatCannotBeLoaded) {
  ScratchDirectory temporary;
  std::string previous = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "";
  setenv("TMPDIR", temporary.Path().c_str(), 1);
  SimulatorRun run = RunSimulator({"--image", TESSALORAN_TEST_IMAGE_WITHOUT_ENTRY, "run", "-"}, "boot\n");
  if (previous.empty()) {
    unsetenv("TMPDIR");
  } else {
    setenv("TMPDIR", previous.c_str(), 1);
  }

  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("_ModuleEntryPoint"), std::string::npos) << run.err;
  EXPECT_EQ(Leftovers(temporary.Path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace tessaloran::sim_tests
