// One scenario command, as parsed from its line and before it runs.
//
// A new command is a struct here and an alternative of ScenarioCommand, a
// parser and a row of the command table (ScenarioParser.cpp: the row is also
// its --help), and an overload of ScenarioRunner that runs it and prints its
// line through OutputFormat.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "SimulatedPlatform.h"

namespace tessaloran::sim {

// status HEX | status missing
struct SetStatusCommand {
  std::optional<std::vector<uint8_t>> bytes;  // nullopt: delete the variable
};

// record HEX [attrs=N] | record missing
struct SetRecordCommand {
  std::optional<std::vector<uint8_t>> bytes;  // nullopt: delete the variable
  UINT32 attributes = kDefaultVariableAttributes;
};

// fail get|set [N] [after M]
struct FailCommand {
  VariableOperation operation = VariableOperation::kGet;
  unsigned count = 1;
  unsigned after = 0;
};

// protocol dispatcher|variable|varcheck present|missing
struct ProtocolCommand {
  enum class Which { kDispatcher, kVariable, kVarCheck };
  Which which = Which::kDispatcher;
  bool present = true;
};

// boot [ignore-depex]
struct BootCommand {
  bool ignoreDepex = false;  // start the driver whatever its depex says
};

// exit-boot-services
struct ExitBootServicesCommand {};

// smi FN [ARG] [RESULT]
struct SmiCommand {
  UINTN function = 0;
  UINT32 argument = 0;
  UINT32 result = 0;
};

// comm FN [ARG] [RESULT] [in region|runtime|boot]
struct CommCommand {
  UINTN function = 0;
  UINT32 argument = 0;
  UINT32 result = 0;
  CommunicationMemory memory = CommunicationMemory::kRegion;
};

// cpus N
struct CpusCommand {
  size_t count = 1;
};

// cpu N
struct CallingCpuCommand {
  size_t cpu = 0;
};

// swdispatch on|off
struct SwDispatchCommand {
  bool present = false;
};

// statuslock on|off
struct StatusLockCommand {
  bool present = false;
};

// show record
struct ShowRecordCommand {};

// show state
struct ShowStateCommand {};

// show traffic
struct ShowTrafficCommand {};

// tool [ARGUMENTS...]: the shell tool's command line after its name
struct ToolCommand {
  std::vector<std::string> arguments;
};

// show vars
struct ShowVarsCommand {};

// os-write record|status HEX [attrs=N] | os-delete record|status
struct OsSetVariableCommand {
  SimulatedPlatform::ServiceVariable which = SimulatedPlatform::ServiceVariable::kRecord;
  std::optional<std::vector<uint8_t>> bytes;  // nullopt: delete
  UINT32 attributes = kDefaultVariableAttributes;
};

// forge CPU FN [ARG] [RESULT]: the registers of a call, loaded without a
// write to the APM control port
struct ForgeCommand {
  size_t cpu = 0;
  UINTN function = 0;
  UINT32 argument = 0;
  UINT32 result = 0;
};

// smi-from tco|periodic|swsmi-timer|ipi
struct SmiFromCommand {
  SmiSource source = SmiSource::kTcoTimeout;
};

// raise FN [ARG] [RESULT] [on CPU[,CPU...]]
struct RaiseCommand {
  UINTN function = 0;
  UINT32 argument = 0;
  UINT32 result = 0;
  std::vector<size_t> cpus;  // empty: the calling CPU
};

// os ARGUMENTS... [<<< INPUT]: tessaloran-smi's command line after its name
struct OsCommand {
  std::vector<std::string> arguments;
  std::string input;  // its standard input
};

using ScenarioCommand =
    std::variant<SetStatusCommand, SetRecordCommand, FailCommand, ProtocolCommand, BootCommand, SmiCommand,
                 ShowRecordCommand, ShowStateCommand, ExitBootServicesCommand, ShowTrafficCommand, CommCommand,
                 CpusCommand, CallingCpuCommand, SwDispatchCommand, ToolCommand, ShowVarsCommand, ForgeCommand,
                 SmiFromCommand, RaiseCommand, OsCommand, OsSetVariableCommand, StatusLockCommand>;

}  // namespace tessaloran::sim
