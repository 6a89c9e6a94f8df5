// The replay a divergence prints is read back by the simulator's own parser
// as the very calls that ran.
#include <sstream>
#include <variant>

#include "DifferentialBench.h"
#include "Overloaded.h"
#include "ScenarioParser.h"
#include "ScenarioText.h"
#include "SequenceGenerator.h"

namespace tessaloran::differential_tests {
namespace {

// Empty when the parsed command is the call; otherwise what differs.
std::string Mismatch(const Call& call, const sim::ScenarioCommand& command) {
  // Visiting the call, not the command, makes a new call type a compile error until it gets a
  // branch here. Each branch names std::string as its return type because std::visit needs one
  // common type and the literals alone would give const char*.
  return std::visit(
      Overloaded{
          [&](const BootCall&) -> std::string {
            return std::holds_alternative<sim::BootCommand>(command) ? "" : "not a boot";
          },
          [&](const SmiCall& smi) -> std::string {
            const auto* parsed = std::get_if<sim::SmiCommand>(&command);
            // get_if gives null when the parser produced another kind of command, so each branch
            // tests the pointer before reading fields.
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
            // Attributes count only when there are bytes. A call without bytes has no record for
            // them to describe, so a difference there is no mismatch.
            return !put.bytes || parsed->attributes == put.attributes ? "" : "other attributes";
          },
          [&](const ExitBootServicesCall&) -> std::string {
            return std::holds_alternative<sim::ExitBootServicesCommand>(command) ? "" : "not an exit-boot-services";
          },
          [&](const PlanFaultsCall& plan) -> std::string {
            const auto* parsed = std::get_if<sim::FailCommand>(&command);
            if (parsed == nullptr) return "not a fail";
            // The two sides use different enum types, so each is reduced to "is it a get" before
            // comparing. A parsed set against a planned get gives false == true, hence a mismatch.
            bool sameOperation =
                (parsed->operation == VariableOperation::kGet) == (plan.operation == StoreOperation::kGet);
            return sameOperation && parsed->count == plan.count && parsed->after == plan.after ? "" : "other fail plan";
          },
      },
      call);
}

// The fixed seed generates the same calls on each run, so a failing line can be reproduced.
// SCOPED_TRACE adds that line to any failure message.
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
      // Declared outside the macro because ASSERT_NO_THROW wraps its statement in a block of its
      // own, and the comparison after it still needs the value.
      sim::ScenarioCommand command;
      ASSERT_NO_THROW(command = sim::ParseCommand(line));
      EXPECT_EQ(Mismatch(call, command), "");
    }
  }
}

// Calls by another way into the dispatcher replay as the simulator's cpu and
// comm commands, or as a comment where the language has no words for them.
TEST(ReplayLines, CallsByOtherWaysReplayAsCpuAndCommCommands) {
  SmiCall fromAp{kSetLock, 0x12345678, 0x9};
  fromAp.entry.cpu = 1;
  SmiCall inRuntimeData{kReleaseLock, 0x12345678, 0};
  inRuntimeData.entry.way = model::SmiEntry::Way::kCommunication;
  inRuntimeData.entry.memory = model::SmiEntry::Memory::kRuntimeServicesData;
  // Copied after the way and memory are set, so it differs from the expressible call in its
  // payload size alone. That makes the size the reason it has no command.
  SmiCall shortPayload = inRuntimeData;
  shortPayload.entry.payloadSize = 8;
  SmiCall noSignature{kQueryLock, 0, 0};
  noSignature.entry.signature = false;

  // One call from another CPU becomes four lines: set the CPU count, select the caller, raise the
  // SMI, select CPU 0 again. CPU 1 needs a count of 2 because numbering starts at 0. Without the
  // last line, calls replayed afterwards would still come from CPU 1.
  std::istringstream lines(lockstep::ScenarioLine(fromAp));
  std::vector<sim::ScenarioCommand> commands;
  for (std::string line; std::getline(lines, line);) commands.push_back(sim::ParseCommand(line));
  // This must stop the test on failure, since the lines below index the vector up to 3.
  ASSERT_EQ(commands.size(), 4u);
  EXPECT_EQ(std::get<sim::CpusCommand>(commands[0]).count, 2u);
  EXPECT_EQ(std::get<sim::CallingCpuCommand>(commands[1]).cpu, 1u);
  // Mismatch compares function, argument and result but not the calling CPU, which is why the
  // commands on either side are checked separately.
  EXPECT_EQ(Mismatch(fromAp, commands[2]), "");
  EXPECT_EQ(std::get<sim::CallingCpuCommand>(commands[3]).cpu, 0u);

  // The whole text goes to ParseCommand unsplit, so this call has to be a single line. std::get
  // throws if it parses as anything but a comm command.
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
