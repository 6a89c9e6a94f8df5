// A scenario runs as a stream: each line's output is out before the next line
// is read, so a program can talk to the simulator line by line through pipes,
// and an error after some lines leaves their output in place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

#include "ScratchDirectory.h"
#include "SimulatorProcess.h"

extern char** environ;

namespace tessaloran::sim_tests {
namespace {

using test_support::Lines;
using test_support::ReadFile;
using test_support::ScratchDirectory;

// Long enough for a slow machine; a simulator that waited for more input
// before printing would never answer at all.
constexpr int kAnswerTimeoutMilliseconds = 30000;

class Pipe {
 public:
  Pipe() {
    if (pipe2(ends_.data(), O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int Read() const { return ends_[0]; }
  int Write() const { return ends_[1]; }
  void CloseRead() { Close(ends_[0]); }
  void CloseWrite() { Close(ends_[1]); }

 private:
  static void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  std::array<int, 2> ends_{-1, -1};
};

// tessaloran-sim run - with its standard input and output on pipes, and its
// standard error in a file.
class InteractiveSimulator {
 public:
  explicit InteractiveSimulator(const std::filesystem::path& errFile) {
    // A simulator that dies early must fail the test, not kill it.
    static_cast<void>(signal(SIGPIPE, SIG_IGN));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input_.Read(), 0);
    posix_spawn_file_actions_adddup2(&actions, output_.Write(), 1);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = TESSALORAN_SIM_PATH;
    std::array<std::string, 3> words{program, "run", "-"};
    std::array<char*, 4> argv{words[0].data(), words[1].data(), words[2].data(), nullptr};
    int started = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) throw std::runtime_error("cannot start " + program);
    input_.CloseRead();
    output_.CloseWrite();
  }
  ~InteractiveSimulator() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }
  InteractiveSimulator(const InteractiveSimulator&) = delete;
  InteractiveSimulator& operator=(const InteractiveSimulator&) = delete;

  void Send(const std::string& text) const {
    if (write(input_.Write(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      throw std::runtime_error("cannot write to the simulator");
    }
  }

  // The next line the simulator prints, without its newline; empty when
  // nothing comes in time or the output ends.
  std::string ReadLine() {
    for (;;) {
      if (size_t end = pending_.find('\n'); end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
      }
      pollfd ready{output_.Read(), POLLIN, 0};
      if (poll(&ready, 1, kAnswerTimeoutMilliseconds) != 1) return "";
      std::array<char, 4096> buffer{};
      ssize_t count = read(output_.Read(), buffer.data(), buffer.size());
      if (count <= 0) return "";
      pending_.append(buffer.data(), static_cast<size_t>(count));
    }
  }

  // Ends the input and waits for the exit status.
  int Finish() {
    input_.CloseWrite();
    return Wait();
  }

 private:
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  Pipe input_;
  Pipe output_;
  pid_t pid_ = -1;
  std::string pending_;
};

TEST(Streaming, EachLineIsAnsweredBeforeTheNextIsSentAndAnErrorKeepsTheAnswers) {
  ScratchDirectory directory;
  std::filesystem::path errFile = directory.Path() / "stderr";
  InteractiveSimulator simulator(errFile);

  simulator.Send("status 01\nrecord 000000000001\nboot\n");
  EXPECT_EQ(simulator.ReadLine(), "boot -> EFI_SUCCESS registered=0x85,0x87,0x88,0x8D,0x8E get=2 set=0");
  simulator.Send("# the lock, set\nsmi 0x85 0x12345678\n");
  EXPECT_EQ(simulator.ReadLine(),
            "smi 0x85 arg=0x12345678 result=0x00000000 -> EFI_SUCCESS result=0x00000000 get=1 set=1");
  simulator.Send("show record\n");
  EXPECT_EQ(simulator.ReadLine(), "record 87E2A4C00101 attrs=0x00000007");
  simulator.Send("smi 0x88 1 2 3\nshow state\n");

  EXPECT_EQ(simulator.Finish(), 2);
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
