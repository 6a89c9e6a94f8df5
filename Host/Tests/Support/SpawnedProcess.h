// A program started and left running, for tests that talk to it line by
// line, signal it or watch its children while it runs: its standard input
// and output on pipes or in files, and the signal dispositions a terminal
// would give it, whatever the test runner inherited. The process is killed
// (with its process group, when it has one) and reaped if the test ends
// before it does.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessaloran::test_support {

// Both ends of a pipe, closed on destruction and across exec.
class Pipe {
 public:
  Pipe();
  ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int Read() const { return ends_[0]; }
  int Write() const { return ends_[1]; }
  void CloseRead() { Close(ends_[0]); }
  void CloseWrite() { Close(ends_[1]); }

 private:
  static void Close(int& fd);
  std::array<int, 2> ends_{-1, -1};
};

struct SpawnOptions {
  std::vector<std::string> arguments;  // after the program name
  // Standard input from this file; on a pipe (Send, CloseInput) when empty.
  std::string inputFile;
  // Standard output in this file; on a pipe (ReadLine) when empty; closed
  // when closeOutput is set.
  std::string outputFile;
  bool closeOutput = false;
  // Standard error in this file; the test's own when empty.
  std::string errorFile;
  // Variables set in the process's environment, over the test's own.
  std::vector<std::pair<std::string, std::string>> environment;
  // A process group of its own, which a signal can reach as a terminal's
  // Ctrl-C reaches a foreground job.
  bool ownProcessGroup = false;
};

// How a process ended: by exit, with its status, or by a signal.
struct ProcessEnd {
  std::optional<int> exitStatus;
  std::optional<int> signal;
};

class SpawnedProcess {
 public:
  // Throws when the program cannot be started.
  SpawnedProcess(const std::string& program, const SpawnOptions& options);
  ~SpawnedProcess();
  SpawnedProcess(const SpawnedProcess&) = delete;
  SpawnedProcess& operator=(const SpawnedProcess&) = delete;

  pid_t Pid() const { return pid_; }

  // Writes to standard input; a process that has gone makes this throw
  // rather than end the test with SIGPIPE.
  void Send(const std::string& text) const;
  void CloseInput() { input_.CloseWrite(); }

  // The next line of standard output, without its newline; empty when
  // nothing comes within `timeout` or the output ends.
  std::string ReadLine(std::chrono::milliseconds timeout = kAnswerTimeout);
  void CloseOutput() { output_.CloseRead(); }

  // Waits for the end of the process, or for `timeout` (nullopt: it still
  // runs).
  ProcessEnd Wait();
  std::optional<ProcessEnd> WaitFor(std::chrono::milliseconds timeout);

  // Long enough for a slow machine; a program that waited for more input
  // before it answered would never answer at all.
  static constexpr std::chrono::milliseconds kAnswerTimeout{30000};

 private:
  static ProcessEnd EndOf(int status);

  Pipe input_;
  Pipe output_;
  pid_t pid_ = -1;
  bool ownProcessGroup_ = false;
  std::string pending_;
};

}  // namespace tessaloran::test_support
