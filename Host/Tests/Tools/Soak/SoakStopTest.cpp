// A soak stopped by a signal leaves no job running, says how far it got,
// and exits as the signal would have ended it: whether the signal reaches
// the parent alone (kill) or the whole process group (Ctrl-C).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ScratchDirectory.h"
#include "SpawnedProcess.h"

namespace tessaloran::sim_tests {
namespace {

using test_support::ProcessEnd;
using test_support::ReadFile;
using test_support::ScratchDirectory;
using test_support::SpawnedProcess;
using test_support::SpawnOptions;

// Linux lists the PIDs of the children a thread has forked in this file, separated by spaces;
// task/PID is the main thread, so jobs started from another thread would not show. If the file
// cannot be opened, the result is empty, the same as for a process without children.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::ifstream in("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
  std::vector<pid_t> children;
  for (pid_t child = 0; in >> child;) children.push_back(child);
  return children;
}

// Signal 0 delivers nothing and only tests that the PID exists. A job that has ended but was not
// yet reaped still counts as alive.
bool Alive(pid_t pid) { return kill(pid, 0) == 0; }

// One way to stop the soak. The exit status follows the shell's rule of 128 plus the signal
// number: SIGINT is 2, giving 130, and SIGTERM is 15, giving 143.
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

  // Its own process group, so that a signal can reach the whole run.
  SpawnOptions options;
  // A billion steps keep the run busy until the signal comes. The step and job counts are repeated
  // in the wait below and in the expected output, so change them together.
  options.arguments = {"--steps", "1000000000", "--jobs", "3"};
  options.outputFile = output;
  options.ownProcessGroup = true;
  SpawnedProcess soak(TESSALORAN_SOAK_PATH, options);

  std::vector<pid_t> jobs;
  // Polls for at most 200 times 20 ms, about four seconds, and leaves as soon as three children
  // are seen.
  for (int tries = 0; tries < 200 && jobs.size() < 3; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    jobs = ChildrenOf(soak.Pid());
  }
  ASSERT_EQ(jobs.size(), 3u) << "the jobs did not start";
  // A listed child may have only just been forked; the pause lets it get under way before the
  // signal.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // A negative PID addresses the process group with that number, which exists because the soak was
  // started as leader of its own group.
  ASSERT_EQ(c.wholeGroup ? kill(-soak.Pid(), c.signal) : kill(soak.Pid(), c.signal), 0);

  std::optional<ProcessEnd> end = soak.WaitFor(std::chrono::seconds(30));
  ASSERT_TRUE(end) << "the soak did not stop";
  EXPECT_EQ(end->exitStatus, c.exitStatus);
  // The PIDs were collected before the signal, because a parent that has ended can no longer be
  // asked for its children.
  for (pid_t job : jobs) EXPECT_FALSE(Alive(job)) << "job " << job << " outlived the run";

  std::string text = ReadFile(output);
  // How many steps ran depends on timing, so the counts are patterns, while the signal name, the
  // total and the job count are fixed.
  EXPECT_TRUE(std::regex_search(text, std::regex(std::string("^stopped by ") + c.name +
                                                 " after [0-9]+ of 1000000000 steps\nsteps [0-9]+ sequences [0-9]+ "
                                                 "jobs 3 seconds [0-9.]+ steps/s [0-9]+ divergences none\n$")))
      << text;
}

// Two rows are named SIGINT, so the suffix is what keeps the test names unique.
INSTANTIATE_TEST_SUITE_P(Signals, SoakStopTest,
                         testing::Values(StopCase{"SIGINT", SIGINT, false, 130},
                                         StopCase{"SIGTERM", SIGTERM, false, 143},
                                         StopCase{"SIGINT", SIGINT, true, 130}),
                         [](const testing::TestParamInfo<StopCase>& info) {
                           return std::string(info.param.name) + (info.param.wholeGroup ? "ToTheGroup" : "ToTheParent");
                         });

}  // namespace
}  // namespace tessaloran::sim_tests
