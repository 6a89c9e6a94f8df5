// Runs a scenario on the simulated platform as a stream: each line is read,
// parsed and run before the next one is read, and what it prints is out
// before the runner waits for more input. Memory stays flat whatever the
// scenario's length, and the lines before an error are out when the error is
// reported.
#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "LineText.h"
#include "OutputFormat.h"
#include "ScenarioCommand.h"
#include "SimulatedLinux.h"
#include "SimulatedPlatform.h"
#include "UefiShell.h"

namespace tessaloran::sim {

// Whether each command is echoed (as "# COMMAND") before its output.
enum class Echo { kOff, kOn };

class ScenarioRunner {
 public:
  ScenarioRunner(SimulatedPlatform& platform, std::ostream& out, Echo echo = Echo::kOff)
      : platform_(platform), out_(out), echo_(echo) {}

  // Reads, parses and runs every line of `in`. Throws LocatedInputError
  // naming `source` and the line for the first line that is not a valid
  // command, or naming `source` alone when it cannot be read; the commands
  // before it have run.
  void Run(std::istream& in, const std::string& source);

 private:
  void RunLines(std::istream& in, const std::string& source);
  // One line's command, `text` as LineContent gives it.
  void RunLine(std::string_view text, const std::string& source, size_t number);
  void Execute(const ScenarioCommand& command);

  // One overload for each alternative of ScenarioCommand.
  void operator()(const SetStatusCommand& command);
  void operator()(const SetRecordCommand& command);
  void operator()(const FailCommand& command);
  void operator()(const ProtocolCommand& command);
  void operator()(const BootCommand& command);
  void operator()(const SmiCommand& command);
  void operator()(const ShowRecordCommand& command);
  void operator()(const ShowStateCommand& command);
  void operator()(const CommCommand& command);
  void operator()(const CpusCommand& command);
  void operator()(const ForgeCommand& command);
  void operator()(const SmiFromCommand& command);
  void operator()(const CallingCpuCommand& command);
  void operator()(const SwDispatchCommand& command);
  void operator()(const MmCoreCommand& command);
  void operator()(const ExitBootServicesCommand& command);
  void operator()(const ShowTrafficCommand& command);
  void operator()(const ToolCommand& command);
  void operator()(const ShowVarsCommand& command);
  void operator()(const OsSetVariableCommand& command);
  void operator()(const StatusLockCommand& command);
  void operator()(const RaiseCommand& command);  // OsCommands.cpp
  void operator()(const OsCommand& command);     // OsCommands.cpp

  // The smi and comm lines, one for every call, are built where they wait
  // for the stream, and go to it in large pieces: before any other output,
  // before the runner waits for input, and when the run ends, however it
  // ends. CallLineRoom() is room for one line; CommitLine() keeps it.
  char* CallLineRoom() {
    if (kPendingCapacity - pendingSize_ < CallLine::kCapacity) FlushPending();
    return pending_.get() + pendingSize_;
  }
  void CommitLine(std::string_view line) { pendingSize_ += line.size(); }
  void FlushPending();

  SimulatedPlatform& platform_;
  std::ostream& out_;
  Echo echo_;
  std::unique_ptr<UefiShell> shell_;            // started by the first tool command
  std::unique_ptr<os_sim::SimulatedLinux> os_;  // started by the first os command
  bool booted_ = false;
  static constexpr size_t kPendingCapacity = size_t{64} * 1024;
  std::unique_ptr<char[]> pending_ = std::make_unique<char[]>(kPendingCapacity);
  size_t pendingSize_ = 0;
  CallLine::Parts callParts_;
  // The last line's command and its text, in room for the longest line: a
  // scenario of many calls repeats its lines.
  std::optional<ScenarioCommand> lastCommand_;
  std::unique_ptr<char[]> lastText_ = std::make_unique<char[]>(kMaxLineLength);
  size_t lastTextSize_ = 0;
};

}  // namespace tessaloran::sim
