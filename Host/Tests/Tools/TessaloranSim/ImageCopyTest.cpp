// Whatever ends a run of the simulator, the private copy of the driver image
// it loads is not left behind in the temporary directory: the copy lives in
// memory only.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "SimulatorProcess.h"

extern char** environ;

namespace tessaloran::sim_tests {
namespace {

using test_support::ScratchDirectory;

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
class WaitingSimulator {
 public:
  explicit WaitingSimulator(const std::filesystem::path& temporary) {
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);

    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
      if (std::string(*variable).rfind("TMPDIR=", 0) != 0) environment.emplace_back(*variable);
    }
    environment.push_back("TMPDIR=" + temporary.string());
    std::vector<char*> envp(environment.size() + 1, nullptr);
    std::transform(environment.begin(), environment.end(), envp.begin(),
                   [](std::string& variable) { return variable.data(); });
    std::string program = TESSALORAN_SIM_PATH;
    std::string run = "run";
    std::string dash = "-";
    char* argv[] = {program.data(), run.data(), dash.data(), nullptr};
    // The signals the test sends must act as they would on a simulator run
    // from a terminal, whatever dispositions the test itself inherited (a
    // runner started in the background ignores SIGINT, for one).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGTERM, SIGINT, SIGPIPE}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    int spawned = posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
    if (spawned != 0) throw std::runtime_error("cannot start " + program);
  }

  ~WaitingSimulator() {
    if (input_ >= 0) close(input_);
    if (output_ >= 0) close(output_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  WaitingSimulator(const WaitingSimulator&) = delete;
  WaitingSimulator& operator=(const WaitingSimulator&) = delete;

  void Send(const std::string& text) const { (void)!write(input_, text.data(), text.size()); }

  // Reads standard output until a whole line has come.
  std::string ReadLine() const {
    std::string line;
    char c = 0;
    while (read(output_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  void CloseOutput() {
    close(output_);
    output_ = -1;
  }

  // How the process ended: the signal that ended it, or 0.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
};

TEST(ImageCopy, NothingIsLeftByASimulatorEndedBySignal) {
  for (int signal : {SIGTERM, SIGINT, SIGKILL, SIGPIPE}) {
    SCOPED_TRACE(strsignal(signal));
    ScratchDirectory temporary;
    WaitingSimulator simulator(temporary.Path());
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

    EXPECT_EQ(simulator.Wait(), signal);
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
