// A soak stopped by a signal leaves no job running, says how far it got,
// and exits as the signal would have ended it: whether the signal reaches
// the parent alone (kill) or the whole process group (Ctrl-C).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ScratchDirectory.h"

extern char** environ;

namespace tessaloran::sim_tests {
namespace {

using test_support::ReadFile;
using test_support::ScratchDirectory;

std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::ifstream in("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
  std::vector<pid_t> children;
  for (pid_t child = 0; in >> child;) children.push_back(child);
  return children;
}

bool Alive(pid_t pid) { return kill(pid, 0) == 0; }

struct StopCase {
  const char* name;
  int signal;
  bool wholeGroup;
  int exitStatus;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class SoakStopTest : public testing::TestWithParam<StopCase> {};

TEST_P(SoakStopTest, EndsEveryJobAndPrintsWhatRan) {
  const StopCase& c = GetParam();
  ScratchDirectory directory;
  std::string output = (directory.Path() / "stdout").string();

  // Its own process group, with default dispositions: a runner started in
  // the background would have the soak ignore SIGINT.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> words{TESSALORAN_SOAK_PATH, "--steps", "1000000000", "--jobs", "3"};
  std::vector<char*> argv(words.size() + 1, nullptr);
  std::transform(words.begin(), words.end(), argv.begin(), [](std::string& word) { return word.data(); });
  pid_t soak = 0;
  ASSERT_EQ(posix_spawn(&soak, TESSALORAN_SOAK_PATH, &actions, &attributes, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);

  std::vector<pid_t> jobs;
  for (int tries = 0; tries < 200 && jobs.size() < 3; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    jobs = ChildrenOf(soak);
  }
  ASSERT_EQ(jobs.size(), 3u) << "the jobs did not start";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(c.wholeGroup ? kill(-soak, c.signal) : kill(soak, c.signal), 0);

  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (waitpid(soak, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-soak, SIGKILL);
      waitpid(soak, &status, 0);
      FAIL() << "the soak did not stop";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), c.exitStatus);
  for (pid_t job : jobs) EXPECT_FALSE(Alive(job)) << "job " << job << " outlived the run";

  std::string text = ReadFile(output);
  EXPECT_TRUE(std::regex_search(text, std::regex(std::string("^stopped by ") + c.name +
                                                 " after [0-9]+ of 1000000000 steps\nsteps [0-9]+ sequences [0-9]+ "
                                                 "jobs 3 seconds [0-9.]+ steps/s [0-9]+ divergences none\n$")))
      << text;
}

INSTANTIATE_TEST_SUITE_P(Signals, SoakStopTest,
                         testing::Values(StopCase{"SIGINT", SIGINT, false, 130},
                                         StopCase{"SIGTERM", SIGTERM, false, 143},
                                         StopCase{"SIGINT", SIGINT, true, 130}),
                         [](const testing::TestParamInfo<StopCase>& info) {
                           return std::string(info.param.name) + (info.param.wholeGroup ? "ToTheGroup" : "ToTheParent");
                         });

}  // namespace
}  // namespace tessaloran::sim_tests
