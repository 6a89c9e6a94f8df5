#include "ScenarioRunner.h"

#include <cstring>
#include <stdexcept>

#include "DisplayText.h"
#include "InputError.h"
#include "LineText.h"
#include "OutputFormat.h"
#include "ScenarioParser.h"
#include "VariableListing.h"

namespace tessaloran::sim {

void ScenarioRunner::FlushPending() {
  // Straight to the stream's buffer: the output is never tied to another
  // stream, and a short write marks the stream as a failed write would.
  auto size = static_cast<std::streamsize>(pendingSize_);
  pendingSize_ = 0;
  if (size != 0 && out_.rdbuf()->sputn(pending_.get(), size) != size) out_.setstate(std::ios_base::badbit);
}

void ScenarioRunner::Execute(const ScenarioCommand& command) {
  // Every other command writes to the stream itself, after the call lines
  // before it.
  if (!std::holds_alternative<SmiCommand>(command) && !std::holds_alternative<CommCommand>(command)) FlushPending();
  std::visit([this](const auto& specific) { (*this)(specific); }, command);
  // The simulator never looks at the store's log of writes; a long scenario
  // would otherwise keep every one of them.
  platform_.Store().ClearWrites();
}

void ScenarioRunner::operator()(const SetStatusCommand& command) { platform_.SetSecurityStatus(command.bytes); }

void ScenarioRunner::operator()(const SetRecordCommand& command) {
  platform_.SetRecord(command.bytes, command.attributes);
}

void ScenarioRunner::operator()(const FailCommand& command) {
  platform_.Store().FailNext(command.operation, command.count, command.after);
}

void ScenarioRunner::operator()(const ProtocolCommand& command) {
  switch (command.which) {
    case ProtocolCommand::Which::kDispatcher:
      platform_.SetDispatcherPresent(command.present);
      break;
    case ProtocolCommand::Which::kVariable:
      platform_.SetVariableServicePresent(command.present);
      break;
    case ProtocolCommand::Which::kVarCheck:
      platform_.SetVarCheckPresent(command.present);
      break;
  }
}

void ScenarioRunner::operator()(const BootCommand& command) {
  SimulatedPlatform::DriverDepex depex =
      command.ignoreDepex ? SimulatedPlatform::DriverDepex::kIgnored : SimulatedPlatform::DriverDepex::kHonoured;
  out_ << BootLine(platform_.Boot(depex)) << '\n';
  booted_ = true;
}

void ScenarioRunner::operator()(const SmiCommand& command) {
  SmiReport report = platform_.Smi(command.function, command.argument, command.result);
  CallLine line(CallLineRoom(), callParts_, "smi", command.function, command.argument, command.result);
  CommitLine(SmiLine(line, report).Line());
}

void ScenarioRunner::operator()(const CommCommand& command) {
  CommunicationReport report =
      platform_.CommunicationCall(command.function, command.argument, command.result, command.memory);
  CallLine line(CallLineRoom(), callParts_, "comm", command.function, command.argument, command.result);
  CommitLine(CommLine(line, command.memory, report).Line());
}

void ScenarioRunner::operator()(const CpusCommand& command) { platform_.SetCpuCount(command.count); }

void ScenarioRunner::operator()(const ForgeCommand& command) {
  if (command.cpu >= platform_.Cpus().CpuCount()) {
    throw InputError("CPU " + std::to_string(command.cpu) + " is not there: the platform has " +
                     std::to_string(platform_.Cpus().CpuCount()) + " (see 'cpus')");
  }
  platform_.LoadRegisters(command.cpu, SmiFunctionCallRegisters(command.function, command.argument, command.result));
}

void ScenarioRunner::operator()(const SmiFromCommand& command) {
  std::vector<CpuRegisters> before;
  for (size_t cpu = 0; cpu < platform_.Cpus().CpuCount(); ++cpu) before.push_back(platform_.Cpus().Registers(cpu));
  VariableTraffic traffic = platform_.Store().Traffic();
  platform_.RaiseSmiFrom(command.source);
  std::vector<SmiFromAnswer> answered;
  for (size_t cpu = 0; cpu < before.size(); ++cpu) {
    const CpuRegisters& after = platform_.Cpus().Registers(cpu);
    if (!(after == before[cpu])) answered.push_back(SmiFromAnswer{cpu, static_cast<EFI_STATUS>(after.rbx)});
  }
  out_ << SmiFromLine(command.source, answered, platform_.Store().Traffic() - traffic) << '\n';
}

void ScenarioRunner::operator()(const CallingCpuCommand& command) {
  if (command.cpu >= platform_.Cpus().CpuCount()) {
    throw InputError("CPU " + std::to_string(command.cpu) + " is not there: the platform has " +
                     std::to_string(platform_.Cpus().CpuCount()) + " (see 'cpus')");
  }
  platform_.SetCallingCpu(command.cpu);
}

void ScenarioRunner::operator()(const SwDispatchCommand& command) {
  platform_.SetSoftwareSmiDispatchPresent(command.present);
}

void ScenarioRunner::operator()(const StatusLockCommand& command) {
  platform_.SetSecurityStatusLockPresent(command.present);
}

void ScenarioRunner::operator()(const MmCoreCommand& command) { platform_.SetMmCore(command.kind); }

void ScenarioRunner::operator()(const ShowRecordCommand&) { out_ << RecordLine(platform_.Record()) << '\n'; }

// Before the first boot the line shows the driver's load-time state, as the
// record would load it; after a boot the driver must be running for it.
void ScenarioRunner::operator()(const ShowStateCommand&) {
  out_ << (booted_ && !platform_.Driver().Running() ? NotRunningStateLine() : StateLine(platform_.State())) << '\n';
}

void ScenarioRunner::operator()(const ExitBootServicesCommand&) { platform_.ExitBootServices(); }

void ScenarioRunner::operator()(const ShowTrafficCommand&) {
  out_ << TrafficLine(platform_.Store().Traffic(), platform_.Store().FlashWrites()) << '\n';
}

void ScenarioRunner::operator()(const OsSetVariableCommand& command) {
  EFI_STATUS status = platform_.RuntimeSetVariable(command.which, command.bytes, command.attributes);
  out_ << OsSetVariableLine(command.which, command.bytes, command.attributes, status) << '\n';
}

void ScenarioRunner::operator()(const ShowVarsCommand&) {
  for (const VariableKey& key : platform_.Store().KeysInStoreOrder()) {
    if (std::optional<Variable> variable = platform_.Store().Find(key.name, key.guid)) {
      out_ << storage::VariableLine({key.name, key.guid, variable->attributes, variable->data}) << '\n';
    }
  }
}

void ScenarioRunner::Run(std::istream& in, const std::string& source) {
  try {
    RunLines(in, source);
  } catch (...) {
    // The lines of the commands before the failure are out before it is
    // reported.
    FlushPending();
    throw;
  }
  FlushPending();
  out_.flush();
}

void ScenarioRunner::RunLines(std::istream& in, const std::string& source) {
  LineReader lines(in);
  for (size_t number = 1;; ++number) {
    if (lines.NextMayWait()) {
      FlushPending();
      out_.flush();
    }
    std::optional<std::string_view> line;
    try {
      line = lines.Next();
    } catch (const InputError& error) {
      throw LocatedInputError(source, number, error.what());
    } catch (const std::ios_base::failure& error) {
      throw UnreadableSource(source, error.code().message());
    }
    if (!line) break;
    std::string_view text = LineContent(*line);
    if (!text.empty()) RunLine(text, source, number);
  }
}

void ScenarioRunner::RunLine(std::string_view text, const std::string& source, size_t number) {
  // Parsing is a function of the text alone: a line the same as the last
  // one is its command again, which runs without being parsed anew.
  if (!lastCommand_ || text != std::string_view(lastText_.get(), lastTextSize_)) {
    lastCommand_.reset();
    try {
      lastCommand_.emplace(ParseCommand(text));
    } catch (const InputError& error) {
      throw LocatedInputError(source, number, error.what());
    }
    // A line's content is never longer than the line, which the reader
    // bounds.
    if (text.size() > kMaxLineLength) throw std::logic_error("line over the reader's bound");
    std::memcpy(lastText_.get(), text.data(), text.size());
    lastTextSize_ = text.size();
  }
  if (echo_ == Echo::kOn) {
    FlushPending();
    out_ << EchoLine(text) << '\n';
  }
  try {
    Execute(*lastCommand_);
  } catch (const InputError& error) {
    // A command that parses but asks for what the platform lacks.
    throw LocatedInputError(source, number, error.what());
  }
}

void ScenarioRunner::operator()(const ToolCommand& command) {
  if (!shell_) shell_ = std::make_unique<UefiShell>(platform_);
  ApplicationRun run = shell_->Run(DefaultToolImagePath(), command.arguments);
  out_ << ToolLine(command.arguments, run.status) << '\n' << DisplayLines(run.output) << DisplayLines(run.errors);
}

}  // namespace tessaloran::sim
