// The replay a divergence prints is read back by the simulator's own parser
// as the very calls that ran.
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "DifferentialBench.h"
#include "Overloaded.h"
#include "ScenarioParser.h"
#include "ScenarioText.h"
#include "SequenceGenerator.h"

namespace tessaloran::differential_tests {
namespace {

// Empty when the parsed command is the call; otherwise what differs.
std::string Mismatch(const Call& call, const sim::ScenarioCommand& command) {
  return std::visit(
      Overloaded{
          [&](const BootCall&) -> std::string {
            return std::holds_alternative<sim::BootCommand>(command) ? "" : "not a boot";
          },
          [&](const SmiCall& smi) -> std::string {
            const auto* parsed = std::get_if<sim::SmiCommand>(&command);
            if (parsed == nullptr) return "not an smi";
            return parsed->function == smi.function && parsed->argument == smi.argument && parsed->result == smi.result
                       ? ""
                       : "other smi fields";
          },
          [&](const PutStatusCall& put) -> std::string {
            const auto* parsed = std::get_if<sim::SetStatusCommand>(&command);
            if (parsed == nullptr) return "not a status";
            return parsed->bytes == put.bytes ? "" : "other status bytes";
          },
          [&](const PutRecordCall& put) -> std::string {
            const auto* parsed = std::get_if<sim::SetRecordCommand>(&command);
            if (parsed == nullptr) return "not a record";
            if (parsed->bytes != put.bytes) return "other record bytes";
            return !put.bytes || parsed->attributes == put.attributes ? "" : "other attributes";
          },
          [&](const ExitBootServicesCall&) -> std::string {
            return std::holds_alternative<sim::ExitBootServicesCommand>(command) ? "" : "not an exit-boot-services";
          },
          [&](const PlanFaultsCall& plan) -> std::string {
            const auto* parsed = std::get_if<sim::FailCommand>(&command);
            if (parsed == nullptr) return "not a fail";
            bool sameOperation =
                (parsed->operation == VariableOperation::kGet) == (plan.operation == StoreOperation::kGet);
            return sameOperation && parsed->count == plan.count && parsed->after == plan.after ? "" : "other fail plan";
          },
      },
      call);
}

// A boot without a protocol: the protocols it lacks taken away, the boot,
// and the same protocols given back.
std::string BootMismatch(const BootCall& boot, const std::vector<sim::ScenarioCommand>& commands) {
  std::vector<sim::ProtocolCommand::Which> lacking;
  if (!boot.dispatcherPresent) lacking.push_back(sim::ProtocolCommand::Which::kDispatcher);
  if (!boot.variableServicePresent) lacking.push_back(sim::ProtocolCommand::Which::kVariable);
  if (commands.size() != 2 * lacking.size() + 1) return "other number of lines";
  auto isProtocol = [&](size_t line, sim::ProtocolCommand::Which which, bool present) {
    const auto* parsed = std::get_if<sim::ProtocolCommand>(&commands[line]);
    return parsed != nullptr && parsed->which == which && parsed->present == present;
  };
  for (size_t index = 0; index < lacking.size(); ++index) {
    if (!isProtocol(index, lacking[index], false)) return "not the protocol taken away";
    if (!isProtocol(lacking.size() + 1 + index, lacking[index], true)) return "not the protocol given back";
  }
  return std::holds_alternative<sim::BootCommand>(commands[lacking.size()]) ? "" : "not a boot";
}

TEST(ReplayLines, SimulatorParsesEveryGeneratedLineAsTheCallThatRan) {
  lockstep::SequenceGenerator generator(0xAB1E);
  for (int index = 0; index < 300; ++index) {
    for (const Call& call : generator.Next(48)) {
      std::string line = lockstep::ScenarioLine(call);
      SCOPED_TRACE(line);
      // A call the scenario language cannot express is written as a comment
      // that says so.
      if (line.front() == '#') {
        EXPECT_NE(line.find("not expressible"), std::string::npos);
        continue;
      }
      std::vector<sim::ScenarioCommand> commands;
      std::istringstream lines(line);
      for (std::string one; std::getline(lines, one);) ASSERT_NO_THROW(commands.push_back(sim::ParseCommand(one)));
      if (const auto* boot = std::get_if<BootCall>(&call)) {
        EXPECT_EQ(BootMismatch(*boot, commands), "");
      } else {
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(Mismatch(call, commands[0]), "");
      }
    }
  }
}

}  // namespace
}  // namespace tessaloran::differential_tests
