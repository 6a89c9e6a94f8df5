#include "ScenarioRunner.h"

#include "InputError.h"
#include "LineText.h"
#include "OutputFormat.h"
#include "ScenarioParser.h"

namespace tessaloran::sim {

void ScenarioRunner::Execute(const ScenarioCommand& command) {
  std::visit([this](const auto& specific) { (*this)(specific); }, command);
}

void ScenarioRunner::operator()(const SetStatusCommand& command) { platform_.SetSecurityStatus(command.bytes); }

void ScenarioRunner::operator()(const SetRecordCommand& command) {
  platform_.SetRecord(command.bytes, command.attributes);
}

void ScenarioRunner::operator()(const FailCommand& command) {
  platform_.Store().FailNext(command.operation, command.count, command.after);
}

void ScenarioRunner::operator()(const ProtocolCommand& command) {
  if (command.which == ProtocolCommand::Which::kDispatcher) {
    platform_.SetDispatcherPresent(command.present);
  } else {
    platform_.SetVariableServicePresent(command.present);
  }
}

void ScenarioRunner::operator()(const BootCommand&) { out_ << BootLine(platform_.Boot()) << '\n'; }

void ScenarioRunner::operator()(const SmiCommand& command) {
  SmiReport report = platform_.Smi(command.function, command.argument, command.result);
  out_ << SmiLine(command.function, command.argument, command.result, report) << '\n';
}

void ScenarioRunner::operator()(const ShowRecordCommand&) { out_ << RecordLine(platform_.Record()) << '\n'; }

void ScenarioRunner::operator()(const ShowStateCommand&) { out_ << StateLine(platform_.State()) << '\n'; }

void ScenarioRunner::Run(std::istream& in, const std::string& source) {
  std::string line;
  for (size_t number = 1; std::getline(in, line); ++number) {
    std::string_view text = LineContent(line);
    if (text.empty()) continue;
    ScenarioCommand command;
    try {
      command = ParseCommand(text);
    } catch (const InputError& error) {
      throw LocatedInputError(source, number, error.what());
    }
    if (echo_ == Echo::kOn) out_ << EchoLine(text) << '\n';
    Execute(command);
  }
  if (in.bad()) throw UnreadableSource(source, "input error");
}

}  // namespace tessaloran::sim
