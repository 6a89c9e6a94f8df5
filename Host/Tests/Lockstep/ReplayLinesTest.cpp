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

// Empty when the parsed commands of a boot's lines are the boot; otherwise
// what differs. Protocol lines before it take protocols away, those after it
// must give them all back.
std::string BootMismatch(const BootCall& boot, const std::vector<sim::ScenarioCommand>& commands) {
  // These flags follow the protocols as the lines change them. They start as all present, the
  // state each boot's lines must find and leave behind.
  bool dispatcher = true;
  bool variable = true;
  bool varCheck = true;
  const sim::BootCommand* parsedBoot = nullptr;
  for (const sim::ScenarioCommand& command : commands) {
    if (const auto* parsed = std::get_if<sim::BootCommand>(&command)) {
      // With a single boot allowed, the depex check after the loop is sure to look at the boot
      // whose protocols were compared here.
      if (parsedBoot != nullptr) return "two boots";
      parsedBoot = parsed;
      // The comparison belongs at the boot's own place among the lines, since later lines change
      // the flags again. For a boot without the dispatcher, the flag is false here and true once
      // the last line has run.
      if (dispatcher != boot.dispatcherPresent || variable != boot.variableServicePresent ||
          varCheck != boot.varCheckPresent) {
        return "other protocols";
      }
    } else if (const auto* protocol = std::get_if<sim::ProtocolCommand>(&command)) {
      using Which = sim::ProtocolCommand::Which;
      (protocol->which == Which::kDispatcher ? dispatcher
       : protocol->which == Which::kVariable ? variable
                                             : varCheck) = protocol->present;
    } else {
      return "neither a boot nor a protocol line";
    }
  }
  // An empty list, or one of protocol lines alone, ends here, before the pointer is used.
  if (parsedBoot == nullptr) return "not a boot";
  if (parsedBoot->ignoreDepex != boot.depexIgnored) return "other depex handling";
  // A protocol still missing here would also be missing for the next boot in the same replay.
  return dispatcher && variable && varCheck ? "" : "a protocol left missing";
}

// Empty when the parsed command is the call; otherwise what differs.
std::string Mismatch(const Call& call, const sim::ScenarioCommand& command) {
  // The call's own type picks the branch, and get_if gives null when the parsed command is of
  // another kind. The boot branch passes on one command only, so a boot that lacks a protocol must
  // go to BootMismatch directly, with all its lines.
  return std::visit(
      Overloaded{
          [&](const BootCall& boot) -> std::string { return BootMismatch(boot, {command}); },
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
            // Attributes count only when there are bytes. A missing record is written as "record
            // missing", with no attributes, so whatever the call carried is lost in the text and
            // cannot be compared.
            return !put.bytes || parsed->attributes == put.attributes ? "" : "other attributes";
          },
          [&](const ExitBootServicesCall&) -> std::string {
            return std::holds_alternative<sim::ExitBootServicesCommand>(command) ? "" : "not an exit-boot-services";
          },
          [&](const OsWriteCall& write) -> std::string {
            const auto* parsed = std::get_if<sim::OsSetVariableCommand>(&command);
            if (parsed == nullptr) return "not an os-write or os-delete";
            bool record = parsed->which == SimulatedPlatform::ServiceVariable::kRecord;
            if (record != write.record) return "another variable";
            if (parsed->bytes != write.bytes) return "other bytes";
            // As with a record put, a deletion has no bytes and its attributes are left out of the
            // comparison.
            return !write.bytes || parsed->attributes == write.attributes ? "" : "other attributes";
          },
          [&](const PlanFaultsCall& plan) -> std::string {
            const auto* parsed = std::get_if<sim::FailCommand>(&command);
            if (parsed == nullptr) return "not a fail";
            // The simulator and the model have separate enums for the operation, so both are
            // reduced to whether it is a get. Two operations that are not gets count as the same.
            bool sameOperation =
                (parsed->operation == VariableOperation::kGet) == (plan.operation == StoreOperation::kGet);
            return sameOperation && parsed->count == plan.count && parsed->after == plan.after ? "" : "other fail plan";
          },
      },
      call);
}

TEST(ReplayLines, SimulatorParsesEveryGeneratedLineAsTheCallThatRan) {
  // The fixed seed makes a failing line come back on every run.
  lockstep::SequenceGenerator generator(0xAB1E);
  unsigned bootsWithoutAProtocol = 0;
  for (int index = 0; index < 300; ++index) {
    for (const Call& call : generator.Next(48)) {
      std::string text = lockstep::ScenarioLine(call);
      // The trace adds the replay text to any failure below, which shows the call without running
      // the generator again.
      SCOPED_TRACE(text);
      // A call the scenario language cannot express is written as a comment
      // that says so.
      if (text.front() == '#') {
        EXPECT_NE(text.find("not expressible"), std::string::npos);
        // A comment holds no command, so there is nothing to parse or compare.
        continue;
      }
      std::vector<sim::ScenarioCommand> commands;
      std::istringstream lines(text);
      // One call can take several lines, but the parser is given one at a time. The first line it
      // refuses ends the test.
      for (std::string line; std::getline(lines, line);) {
        ASSERT_NO_THROW(commands.push_back(sim::ParseCommand(line)));
      }
      if (const auto* boot = std::get_if<BootCall>(&call)) {
        // A complete boot is one command. One without the dispatcher is three: the protocol taken
        // away, the boot, the protocol given back.
        bootsWithoutAProtocol += commands.size() > 1 ? 1 : 0;
        EXPECT_EQ(BootMismatch(*boot, commands), "");
      } else {
        // This has to stop the test on failure, because front() on an empty list is undefined.
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(Mismatch(call, commands.front()), "");
      }
    }
  }
  // Without this count, a generator that stopped making such boots would leave the protocol lines
  // untested and the test would still pass.
  EXPECT_GT(bootsWithoutAProtocol, 0u);
}

// Calls by another way into the dispatcher replay as the simulator's cpu and
// comm commands, or as a comment where the language has no words for them.
TEST(ReplayLines, CallsByOtherWaysReplayAsCpuAndCommCommands) {
  SmiCall fromAp{kSetLock, 0x12345678, 0x9};
  fromAp.entry.cpu = 1;
  SmiCall inRuntimeData{kReleaseLock, 0x12345678, 0};
  inRuntimeData.entry.way = model::SmiEntry::Way::kCommunication;
  inRuntimeData.entry.memory = model::SmiEntry::Memory::kRuntimeServicesData;
  // This is a copy of a call that does have a comm line, so the payload size alone must turn it
  // into a comment.
  SmiCall shortPayload = inRuntimeData;
  shortPayload.entry.payloadSize = 8;
  SmiCall noSignature{kQueryLock, 0, 0};
  noSignature.entry.signature = false;

  std::istringstream lines(lockstep::ScenarioLine(fromAp));
  std::vector<sim::ScenarioCommand> commands;
  for (std::string line; std::getline(lines, line);) commands.push_back(sim::ParseCommand(line));
  // Four commands are expected: the CPU count, the switch to the calling CPU, the SMI and the
  // switch back. The indexes below rely on this check.
  ASSERT_EQ(commands.size(), 4u);
  // CPUs are numbered from 0, so a call from CPU 1 needs at least two of them.
  EXPECT_EQ(std::get<sim::CpusCommand>(commands[0]).count, 2u);
  EXPECT_EQ(std::get<sim::CallingCpuCommand>(commands[1]).cpu, 1u);
  EXPECT_EQ(Mismatch(fromAp, commands[2]), "");
  // The switch back keeps later lines of a replay from running on CPU 1 as well.
  EXPECT_EQ(std::get<sim::CallingCpuCommand>(commands[3]).cpu, 0u);

  // The whole text goes to the parser in one piece, so this call must replay as a single line.
  // std::get throws if it parses as any other command.
  auto comm = std::get<sim::CommCommand>(sim::ParseCommand(lockstep::ScenarioLine(inRuntimeData)));
  EXPECT_EQ(comm.function, kReleaseLock);
  EXPECT_EQ(comm.argument, 0x12345678u);
  EXPECT_EQ(comm.memory, CommunicationMemory::kRuntimeServicesData);

  for (const SmiCall& call : {shortPayload, noSignature}) {
    std::string line = lockstep::ScenarioLine(call);
    EXPECT_EQ(line.front(), '#') << line;
    EXPECT_NE(line.find("not expressible"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace tessaloran::differential_tests
