/*
 * Turns one line of scenario text into a ScenarioCommand. ParseCommand splits off the name, finds
 * its row in ScenarioCommandTable and calls that row's parser with a ScenarioArguments over the
 * rest of the line. A parser takes its tokens from left to right, peeks to decide whether an
 * optional one is there, and rejects what is left over through ExpectEnd. Errors in the input
 * leave as InputError, so a command is returned only when its whole line was accepted. Parsing
 * changes no platform state, and checks that depend on that state cannot be made here.
 */
#include "ScenarioParser.h"

#include <algorithm>
#include <string>
#include <utility>

#include "HexText.h"
#include "InputError.h"
#include "LineText.h"
#include "OsCommands.h"

namespace tessaloran::sim {
namespace {

// Shared by the variable commands, where it means delete, and by protocol, where it means not
// offered.
constexpr std::string_view kMissing = "missing";
constexpr std::string_view kAttributesPrefix = "attrs=";

// nullopt stands for deleting the variable, which keeps it apart from a byte string. Only the
// exact word counts; any other token is read as hex bytes and fails there if it is not.
std::optional<std::vector<uint8_t>> BytesOrMissing(std::string_view token) {
  if (token == kMissing) return std::nullopt;
  return ParseByteString(token);
}

// A variable upstream's store could never hold is not laid down either.
void RefuseUnholdable(const Variable& variable) {
  // The reason text becomes the error message. Throwing while parsing stops the command before it
  // can reach the store.
  if (std::optional<std::string> reason = WhyUpstreamCannotHold(variable)) throw InputError(*reason);
}

// Takes no attributes, so an attrs= after the bytes is reported by ExpectEnd as an unexpected
// argument.
ScenarioCommand ParseStatus(ScenarioArguments& args) {
  SetStatusCommand command{BytesOrMissing(args.Take("its bytes or 'missing'"))};
  args.ExpectEnd();
  return command;
}

ScenarioCommand ParseRecord(ScenarioArguments& args) {
  SetRecordCommand command;
  command.bytes = BytesOrMissing(args.Take("its bytes or 'missing'"));
  // Attributes are looked for only after bytes: in "record missing attrs=7" the last token stays
  // untaken and ExpectEnd refuses it. The substr is valid for tokens shorter than the prefix,
  // because it stops at the token's end and the comparison then fails.
  if (command.bytes && !args.Empty() && args.Peek().substr(0, kAttributesPrefix.size()) == kAttributesPrefix) {
    // Drops the prefix and parses the remainder, so "attrs=0x3" yields 3. Without the token the
    // command keeps kDefaultVariableAttributes.
    command.attributes = ParseNumber32(args.Take("attributes").substr(kAttributesPrefix.size()));
  }
  args.ExpectEnd();
  // Runs once both bytes and attributes are known, since the answer depends on the pair. A
  // deletion lays nothing down and skips the check.
  if (command.bytes) RefuseUnholdable(Variable{command.attributes, *command.bytes});
  return command;
}

// Shared by os-write and os-delete; the command name is passed in only for the error text.
SimulatedPlatform::ServiceVariable ParseServiceVariable(ScenarioArguments& args, std::string_view command) {
  std::string_view which = args.Take("'record' or 'status'");
  if (which == "record") return SimulatedPlatform::ServiceVariable::kRecord;
  if (which == "status") return SimulatedPlatform::ServiceVariable::kSecurityStatus;
  throw InputError("'" + std::string(command) + "' expects 'record' or 'status', not '" + std::string(which) + "'");
}

// Unlike ParseRecord, this does not call RefuseUnholdable: attributes such as 0 or 0x40 are passed
// on, because the status the variable service answers them with is what the command is there to
// show. The word missing has no meaning here, as deletion has a command of its own.
ScenarioCommand ParseOsWrite(ScenarioArguments& args) {
  OsSetVariableCommand command;
  command.which = ParseServiceVariable(args, "os-write");
  command.bytes = ParseByteString(args.Take("its bytes"));
  if (!args.Empty() && args.Peek().substr(0, kAttributesPrefix.size()) == kAttributesPrefix) {
    command.attributes = ParseNumber32(args.Take("attributes").substr(kAttributesPrefix.size()));
  }
  args.ExpectEnd();
  return command;
}

// Leaves bytes at nullopt, which is what marks the command as a deletion for the code that runs it
// and for OsSetVariableLine.
ScenarioCommand ParseOsDelete(ScenarioArguments& args) {
  OsSetVariableCommand command;
  command.which = ParseServiceVariable(args, "os-delete");
  args.ExpectEnd();
  return command;
}

ScenarioCommand ParseFail(ScenarioArguments& args) {
  FailCommand command;
  std::string_view operation = args.Take("'get' or 'set'");
  if (operation == "get") {
    command.operation = VariableOperation::kGet;
  } else if (operation == "set") {
    command.operation = VariableOperation::kSet;
  } else {
    throw InputError("'fail' expects 'get' or 'set', not '" + std::string(operation) + "'");
  }
  // The count is optional, so the word after has to be ruled out before a number is parsed. "fail
  // get after 3" keeps the default count of 1, while "fail set 2 after 3" lets three calls succeed
  // and fails the fourth and fifth.
  if (!args.Empty() && args.Peek() != "after") command.count = ParseNumber32(args.Take("a count"));
  if (!args.Empty() && args.Peek() == "after") {
    args.Take("'after'");
    // Once after is given its number is required: "fail get after" ends in Take's complaint
    // instead of falling back to 0.
    command.after = ParseNumber32(args.Take("the number of calls after 'after'"));
  }
  args.ExpectEnd();
  return command;
}

ScenarioCommand ParseProtocol(ScenarioArguments& args) {
  ProtocolCommand command;
  std::string_view which = args.Take("'dispatcher', 'variable' or 'varcheck'");
  if (which == "dispatcher") {
    command.which = ProtocolCommand::Which::kDispatcher;
  } else if (which == "variable") {
    command.which = ProtocolCommand::Which::kVariable;
  } else if (which == "varcheck") {
    command.which = ProtocolCommand::Which::kVarCheck;
  } else {
    throw InputError("'protocol' expects 'dispatcher', 'variable' or 'varcheck', not '" + std::string(which) + "'");
  }
  std::string_view state = args.Take("'present' or 'missing'");
  // Checked before the comparison below, which would otherwise turn a misspelt state into missing
  // without a word.
  if (state != "present" && state != kMissing) {
    throw InputError("'protocol' expects 'present' or 'missing', not '" + std::string(state) + "'");
  }
  command.present = state == "present";
  args.ExpectEnd();
  return command;
}

ScenarioCommand ParseBoot(ScenarioArguments& args) {
  BootCommand command;
  // Any other word is left untaken, so "boot now" is refused by ExpectEnd and not run as a plain
  // boot.
  if (!args.Empty() && args.Peek() == "ignore-depex") {
    args.Take("'ignore-depex'");
    command.ignoreDepex = true;
  }
  args.ExpectEnd();
  return command;
}

// Every parser has the command table's signature, whether it takes arguments or not.
// cppcheck-suppress constParameter
ScenarioCommand ParseExitBootServices(ScenarioArguments& args) {
  args.ExpectEnd();
  return ExitBootServicesCommand{};
}

// ARG and RESULT are told apart by position alone: a result can be given only after an argument,
// as in "smi 1 0 5".
ScenarioCommand ParseSmi(ScenarioArguments& args) {
  SmiCommand command;
  // The limit is the largest UINTN, so the cast cannot cut off bits of an accepted number.
  command.function = static_cast<UINTN>(ParseNumber(args.Take("a function number"), UINTN(~UINTN{0})));
  // The argument can be a key, and a key typed without 0x would silently become another value:
  // 12345678 in decimal is 0xBC614E. ParseKeyWord refuses that form, whereas the result word below
  // is an ordinary number.
  if (!args.Empty()) command.argument = ParseKeyWord(args.Take("an argument"));
  if (!args.Empty()) command.result = ParseNumber32(args.Take("a result word"));
  args.ExpectEnd();
  return command;
}

ScenarioCommand ParseComm(ScenarioArguments& args) {
  CommCommand command;
  command.function = static_cast<UINTN>(ParseNumber(args.Take("a function number"), UINTN(~UINTN{0})));
  // Both numbers are optional before the word in, so each step looks for it first. "comm 1 in
  // boot" leaves argument and result at 0, and "comm 1 0x5 in boot" leaves only the result at 0.
  if (!args.Empty() && args.Peek() != "in") command.argument = ParseKeyWord(args.Take("an argument"));
  if (!args.Empty() && args.Peek() != "in") command.result = ParseNumber32(args.Take("a result word"));
  // Whatever follows the numbers must begin with in. A fourth number, as in "comm 1 2 3 4",
  // therefore gets this complaint and not the one of ExpectEnd. With nothing left, the memory
  // stays the communication region.
  if (!args.Empty()) {
    std::string_view in = args.Take("'in'");
    if (in != "in") throw InputError("'comm' expects 'in' after the numbers, not '" + std::string(in) + "'");
    std::string_view memory = args.Take("'region', 'runtime' or 'boot'");
    if (memory == "region") {
      command.memory = CommunicationMemory::kRegion;
    } else if (memory == "runtime") {
      command.memory = CommunicationMemory::kRuntimeServicesData;
    } else if (memory == "boot") {
      command.memory = CommunicationMemory::kBootServicesData;
    } else {
      throw InputError("'comm' expects 'region', 'runtime' or 'boot' after 'in', not '" + std::string(memory) + "'");
    }
  }
  args.ExpectEnd();
  return command;
}

// At most as many CPUs as the SMM CPU driver's tables of a large board hold.
constexpr uint64_t kMaximumCpus = 64;

// The CPU comes first and is required, unlike in smi and comm, which use the CPU chosen by an
// earlier cpu command.
ScenarioCommand ParseForge(ScenarioArguments& args) {
  ForgeCommand command;
  // Indexes start at 0, so the highest is 63. This is the bound of the language and not of the
  // platform's current CPU count, which a parser does not know.
  command.cpu = static_cast<size_t>(ParseNumber(args.Take("a CPU"), kMaximumCpus - 1));
  command.function = static_cast<UINTN>(ParseNumber(args.Take("a function number"), UINTN(~UINTN{0})));
  // Read as an ordinary number and not through ParseKeyWord: 12345678 is accepted here and means
  // 0xBC614E.
  if (!args.Empty()) command.argument = ParseNumber32(args.Take("an argument"));
  if (!args.Empty()) command.result = ParseNumber32(args.Take("a result word"));
  args.ExpectEnd();
  return command;
}

ScenarioCommand ParseSmiFrom(ScenarioArguments& args) {
  std::string_view source = args.Take("'tco', 'periodic', 'swsmi-timer' or 'ipi'");
  // Comes before the word is compared, so a surplus argument is reported first: "smi-from x y"
  // complains about y. The on and off parsers and ParseShow use the same order.
  args.ExpectEnd();
  if (source == "tco") return SmiFromCommand{SmiSource::kTcoTimeout};
  if (source == "periodic") return SmiFromCommand{SmiSource::kPeriodicTimer};
  if (source == "swsmi-timer") return SmiFromCommand{SmiSource::kSoftwareSmiTimer};
  if (source == "ipi") return SmiFromCommand{SmiSource::kSmiIpi};
  throw InputError("'smi-from' expects 'tco', 'periodic', 'swsmi-timer' or 'ipi', not '" + std::string(source) + "'");
}

ScenarioCommand ParseCpus(ScenarioArguments& args) {
  CpusCommand command;
  // ParseNumber takes only an upper bound, which is why zero needs the test below.
  command.count = static_cast<size_t>(ParseNumber(args.Take("a number of CPUs"), kMaximumCpus));
  args.ExpectEnd();
  // The 64 in this text is written out, so it has to follow kMaximumCpus if that changes.
  if (command.count == 0) throw InputError("'cpus' expects 1 to 64 CPUs");
  return command;
}

// Accepts 0 to 63 whatever number of CPUs an earlier cpus command set, because the parser sees
// this line alone.
ScenarioCommand ParseCallingCpu(ScenarioArguments& args) {
  CallingCpuCommand command;
  command.cpu = static_cast<size_t>(ParseNumber(args.Take("a CPU index"), kMaximumCpus - 1));
  args.ExpectEnd();
  return command;
}

// The setting must be one of the two exact words; anything else throws, so a typo never counts as
// off.
ScenarioCommand ParseSwDispatch(ScenarioArguments& args) {
  std::string_view setting = args.Take("'on' or 'off'");
  args.ExpectEnd();
  if (setting == "on") return SwDispatchCommand{true};
  if (setting == "off") return SwDispatchCommand{false};
  throw InputError("'swdispatch' expects 'on' or 'off', not '" + std::string(setting) + "'");
}

ScenarioCommand ParseStatusLock(ScenarioArguments& args) {
  std::string_view setting = args.Take("'on' or 'off'");
  args.ExpectEnd();
  if (setting == "on") return StatusLockCommand{true};
  if (setting == "off") return StatusLockCommand{false};
  throw InputError("'statuslock' expects 'on' or 'off', not '" + std::string(setting) + "'");
}

ScenarioCommand ParseMmCore(ScenarioArguments& args) {
  std::string_view core = args.Take("'traditional' or 'standalone'");
  args.ExpectEnd();
  if (core == "traditional") return MmCoreCommand{MmCoreKind::kTraditional};
  if (core == "standalone") return MmCoreCommand{MmCoreKind::kStandalone};
  throw InputError("'mm' expects 'traditional' or 'standalone', not '" + std::string(core) + "'");
}

// The commands carry no data: the alternative held by the variant is itself the choice of what to
// show. Another thing to show needs its own struct, a branch here and its word in both messages.
ScenarioCommand ParseShow(ScenarioArguments& args) {
  std::string_view what = args.Take("'record', 'state', 'traffic' or 'vars'");
  args.ExpectEnd();
  if (what == "record") return ShowRecordCommand{};
  if (what == "state") return ShowStateCommand{};
  if (what == "traffic") return ShowTrafficCommand{};
  if (what == "vars") return ShowVarsCommand{};
  throw InputError("'show' expects 'record', 'state', 'traffic' or 'vars', not '" + std::string(what) + "'");
}

// Takes tokens until none is left, so there is nothing for ExpectEnd to reject. No arguments at
// all is valid and gives an empty list.
ScenarioCommand ParseTool(ScenarioArguments& args) {
  ToolCommand command;
  while (!args.Empty()) {
    std::string_view argument = args.Take("an argument");
    // The UEFI Shell rewrites a command line with such an argument into
    // "help COMMAND ..." and never starts the application; the simulated
    // shell has no help command to answer it with.
    if (argument.substr(0, 2) == "-?") {
      throw InputError("the UEFI Shell answers '" + std::string(argument) +
                       "' itself, from TessaloranSmiTool.man, without starting the tool; 'tool -h' prints its usage");
    }
    // Copies the token into a string of its own: the view points into the command line's text,
    // which the command may outlive.
    command.arguments.emplace_back(argument);
  }
  return command;
}

}  // namespace

// One table serves both parsing and help, so a command cannot be accepted without being listed.
// The columns are name, usage, summary, prints and parser. Line breaks in usage and prints are
// kept by the help text, so they separate forms there, while a summary is refilled to the line
// width. An empty prints means that the help lists no output line for the command. The order of
// the rows is the order of the help.
const std::vector<ScenarioCommandSyntax>& ScenarioCommandTable() {
  // Built on the first call and kept until the program ends, so the returned reference and
  // iterators into the table stay valid.
  static const std::vector<ScenarioCommandSyntax> table{
      {"status", "status HEX\nstatus missing", "Set \"OrvaneSecurityStatus\" (attributes 0x7), or delete it.", "",
       &ParseStatus},
      {"record", "record HEX [attrs=N]\nrecord missing",
       "Set \"OrvaneTessaloranFpConfig\" (default attributes 0x7), or delete it; allowed while the driver runs, "
       "as another platform component would, one that the record's protection does not hold back (the "
       "operating system's writes are os-write's). Attributes 0 and the append bit (0x40) are refused: "
       "upstream's variable store never holds them.",
       "", &ParseRecord},
      {"os-write", "os-write record|status HEX [attrs=N]",
       "SetVariable of \"OrvaneTessaloranFpConfig\" or \"OrvaneSecurityStatus\" (default attributes 0x7) "
       "through the runtime services, as the operating system writes it after exit-boot-services (efivarfs), or "
       "a UEFI application (the shell) before: an untrusted writer, with every rule of the variable service in "
       "force, upstream's statuses among them. A variable the driver or the platform made read-only answers "
       "EFI_WRITE_PROTECTED; at OS runtime a new variable must be non-volatile with runtime access "
       "(EFI_INVALID_PARAMETER otherwise), and one without runtime access is write-protected.",
       "os-write record|status HEX attrs=0xAAAAAAAA -> STATUS", &ParseOsWrite},
      {"os-delete", "os-delete record|status",
       "Delete the variable as os-write writes, with attributes 0 and no data (what efivarfs does on unlink).",
       "os-delete record|status -> STATUS", &ParseOsDelete},
      {"fail", "fail get|set [N] [after M]",
       "The next N (default 1) SmmGetVariable or SmmSetVariable calls, once M (default 0) have succeeded, fail "
       "with EFI_DEVICE_ERROR. A plan replaces the earlier plan of the same kind; a get plan and a set plan hold "
       "side by side.",
       "", &ParseFail},
      {"protocol", "protocol dispatcher|variable|varcheck present|missing",
       "Whether the next boots offer the SMI function dispatcher, the SMM variable service, or the SMM variable "
       "check protocol that upstream's variable driver produces beside it (all present by default). Without "
       "varcheck the driver starts and serves as before, but cannot protect the record.",
       "", &ParseProtocol},
      {"boot", "boot [ignore-depex]",
       "Platform reset (only the non-volatile variables survive, and the variable service is back in its "
       "boot-services phase; as upstream's, it reclaims an image store whose free space is not erased), then the "
       "SMM driver dispatch: the SMI function dispatcher module and a fresh "
       "driver image are loaded and started once their depexes hold. With ignore-depex the driver is started "
       "whatever its depex says, as on a platform that builds it without that depex (its depex counts as TRUE: "
       "it starts in the first pass, after the dispatcher module the platform holds before it): a missing "
       "protocol then meets the entry point's own lookups (boot -> EFI_NOT_FOUND registered=none).",
       "boot -> STATUS registered=0xFN,... get=G set=S    (registered=none when empty)\n"
       "boot -> not-started missing=NAME,... get=G set=S  (the driver's depex never held: the protocols it waits\n"
       "                                                  for, missing=none when none is missing)",
       &ParseBoot},
      {"exit-boot-services", "exit-boot-services",
       "ExitBootServices: until the next boot the variable service answers as upstream's does at OS runtime. "
       "Variables without runtime access are not found, writes to them and to volatile variables answer "
       "EFI_WRITE_PROTECTED, new variables must be non-volatile with runtime access, and a full store is not "
       "reclaimed: an image store answers EFI_OUT_OF_RESOURCES. ReadyToBoot comes first, which reclaims an image "
       "store with less room than its largest variable. SMIs from an operating system arrive in this phase.",
       "", &ParseExitBootServices},
      {"smi", "smi FN [ARG] [RESULT]",
       "Raise the SMI for function FN with Argument ARG and Result RESULT on entry (both default 0).",
       "smi 0xFN arg=0xAAAAAAAA result=0xRRRRRRRR -> STATUS result=0xRRRRRRRR get=G set=S\n"
       "smi 0xFN arg=0xAAAAAAAA result=0xRRRRRRRR -> unregistered",
       &ParseSmi},
      {"comm", "comm FN [ARG] [RESULT] [in region|runtime|boot]",
       "Call function FN through an MM communication buffer, as a UEFI caller does: in the communication "
       "region (the default), runtime-services data, or boot-services data (refused once SMM is locked).",
       "comm 0xFN arg=0xAAAAAAAA result=0xRRRRRRRR in WHERE -> STATUS call=STATUS result=0xRRRRRRRR get=G set=S\n"
       "comm 0xFN arg=0xAAAAAAAA result=0xRRRRRRRR in WHERE -> STATUS no answer",
       &ParseComm},
      {"forge", "forge CPU FN [ARG] [RESULT]",
       "CPU N loads the registers of a call for FN (the signature, the software SMI value in AL, ARG and "
       "RESULT in RDX) and writes no port, as code without I/O privilege can. The registers stay until an SMI "
       "answers them; the dispatcher serves them for no SMI that was not raised by a write to the APM control "
       "port.",
       "", &ParseForge},
      {"smi-from", "smi-from tco|periodic|swsmi-timer|ipi",
       "An SMI from a source other than the APM control port: the TCO watchdog, the periodic or the software "
       "SMI timer (each sets its bit in SMI_STS), or an SMI IPI (sets none). Every CPU enters SMM with what "
       "its registers hold. Then the CPUs whose registers the SMI answered.",
       "smi-from SOURCE -> answered=none get=G set=S\n"
       "smi-from SOURCE -> answered=CPU:STATUS,... get=G set=S",
       &ParseSmiFrom},
      {"cpus", "cpus N",
       "The platform has N CPUs (1 to 64, default 1), CPU 0 the BSP, every register zero; the calling CPU goes "
       "back to 0 when it is no longer there. Stays in force across boots.",
       "", &ParseCpus},
      {"cpu", "cpu N",
       "CPU N (0, the BSP, by default) raises the smi and comm calls that follow. SMM handlers still run on "
       "the BSP. The tool runs on the BSP, as the shell does; its --cpu N raises its SMIs from CPU N.",
       "", &ParseCallingCpu},
      {"swdispatch", "swdispatch on|off",
       "From the next boot, the board has a software SMI dispatcher (on), whose context names the calling CPU, "
       "or has none, as OVMF (off, the default).",
       "", &ParseSwDispatch},
      {"statuslock", "statuslock on|off",
       "From the next boot, the firmware volume holds the platform's SecurityStatusLock module (on), as the "
       "package's reference platform setup adds it, or does not (off, the default). The module makes an "
       "existing \"OrvaneSecurityStatus\" read-only outside SMM; its read of the status counts in the boot "
       "line's get=G.",
       "", &ParseStatusLock},
      {"mm", "mm traditional|standalone",
       "From the next boot, the platform's MM core: the traditional SMM core (the default), which loads the "
       "DXE_SMM_DRIVER builds of the two modules, or a Standalone MM core, which loads their MM_STANDALONE "
       "builds (TessaloranSmiServicesStandaloneMm.inf, SmiFunctionDispatcherStandaloneMm.inf) with the MM system "
       "table alone, keeps the boot and runtime services out of their reach, and copies each communication "
       "buffer into MMRAM before a handler sees it (so a buffer in boot-services data is served, not refused). "
       "Stays in force across boots; --mm sets it for the start of the run.",
       "", &ParseMmCore},
      {"show", "show record\nshow state\nshow traffic\nshow vars",
       "Print the record variable as the store holds it (whether or not the driver runs), the service state of "
       "the running driver (not-running after a boot that did not start it, or whose entry point failed), the "
       "variable calls since the run began, or every variable of the store. Traffic counts G SmmGetVariable and S "
       "SmmSetVariable calls, and F writes that "
       "changed the non-volatile store (as upstream, a rewrite of the same data writes nothing, so F can be less "
       "than S). Vars prints one line per live variable, in store order (the lines of fpconfig vars).",
       "record HEX attrs=0xAAAAAAAA | record missing\n"
       "state enabled=E lock=L secondary=S key=0xKKKKKKKK | state not-running\n"
       "traffic get=G set=S flash=F\n"
       "var GUID:NAME attrs=0xAAAAAAAA size=N    (NAME as UTF-8, N decimal)",
       &ParseShow},
      {"tool", "tool [ARGUMENTS...]",
       "Run the TessaloranSmiTool UEFI application, its sources built for the host, as the UEFI Shell runs "
       "\"TessaloranSmiTool ARGUMENTS\": its SMIs reach the dispatcher module through the APM control port "
       "or the MM communication buffer, its variables are the platform's. Then every line it printed, "
       "standard output first. An argument that starts with -? is refused: the shell answers it with its "
       "help command and never starts the tool.",
       "tool ARGUMENTS -> STATUS    (the application's exit status; the shell's %lasterror% holds it\n"
       "                             without bit 63: 0xE for EFI_NOT_FOUND)\n"
       "LINE...                     (what the application printed, unchanged)",
       &ParseTool},
      {"raise", kRaiseUsage, kRaiseSummary, kRaisePrints, &ParseRaise},
      {"os", kOsUsage, kOsSummary, kOsPrints, &ParseOs},
  };
  return table;
}

// The text must stay alive for the whole call, since the name and the arguments are views into it.
// For "smi 0x82 0x5" the name is smi, and the parser receives 0x82 and 0x5 as its two tokens.
ScenarioCommand ParseCommand(std::string_view text) {
  std::string_view arguments = text;
  // NextToken moves its argument past the token it returns, which leaves the part after the name
  // in arguments.
  std::string_view name = NextToken(arguments);
  // Blank text is an error at this level, so a caller that ignores blank lines has to drop them
  // before calling.
  if (name.empty()) throw InputError("empty command");
  const std::vector<ScenarioCommandSyntax>& table = ScenarioCommandTable();
  // Matches the full name with its exact case; neither abbreviations nor prefixes are accepted.
  // Should two rows share a name, the first would win.
  auto syntax = std::find_if(table.begin(), table.end(),
                             [&](const ScenarioCommandSyntax& command) { return command.name == name; });
  if (syntax == table.end()) throw InputError("unknown command '" + std::string(name) + "'");
  // Construction already reads the first argument, so Empty and Peek give an answer before the
  // parser takes anything. The name goes along for the error messages.
  ScenarioArguments args(name, arguments);
  return syntax->parse(args);
}

}  // namespace tessaloran::sim
