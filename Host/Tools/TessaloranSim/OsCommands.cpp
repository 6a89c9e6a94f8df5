/*
 * Implements the scenario commands raise and os. A parser turns the words of a line into a command
 * struct, and the ScenarioRunner overload for that struct carries it out and writes its lines to
 * out_. The parsers check only what the text itself shows, such as number ranges and repeated
 * CPUs; what depends on the platform, such as the CPU count or the variable phase, is checked when
 * the command runs. The usage and output strings describe what these functions do, so they have to
 * follow any change.
 */
#include "OsCommands.h"

#include <algorithm>

#include "EfiStatusText.h"
#include "HexText.h"
#include "InputError.h"
#include "LineText.h"
#include "ScenarioRunner.h"

namespace tessaloran::sim {
namespace {

// At most as many CPUs as the cpus command gives a platform.
constexpr uint64_t kLastCpu = 63;

// Keeps the order given, because the first CPU is the one that raises the SMI: "3,0" gives 3, then
// 0.
std::vector<size_t> ParseCpuList(std::string_view text) {
  std::vector<size_t> cpus;
  for (std::string_view rest = text; !rest.empty();) {
    size_t comma = rest.find(',');
    // Without a comma, find returns npos and substr takes all that is left.
    size_t cpu = static_cast<size_t>(ParseNumber(rest.substr(0, comma), kLastCpu));
    // A repeated CPU would have its registers saved twice, the second time with the call already
    // in them, and the restore at the end of raise would then leave the call behind.
    if (std::find(cpus.begin(), cpus.end(), cpu) != cpus.end()) {
      throw InputError("'raise' lists CPU " + std::to_string(cpu) + " twice");
    }
    cpus.push_back(cpu);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    // Without this test "1," would pass as "1", because an empty rest simply ends the loop.
    if (comma != std::string_view::npos && rest.empty()) throw InputError("'raise' expects a CPU after ','");
  }
  return cpus;
}

}  // namespace

const char* const kRaiseUsage = "raise FN [ARG] [RESULT] [on CPU[,CPU...]]";
const char* const kRaiseSummary =
    "Software on each CPU listed (the calling CPU by default) loads the registers of a call for FN by the register "
    "convention (AL 0xE6, RBX \"SMIFCALL\", RCX FN, RDX RESULT:ARG); the first one listed writes the APM control "
    "port, so that all of them are in the one SMI. Then one line a CPU: what it reads back in RBX and RAX, as an "
    "operating system's caller sees it (smi prints unregistered where this prints the EFI_NOT_FOUND the dispatcher "
    "answers; two CPUs in one SMI are both refused with EFI_ACCESS_DENIED).";
const char* const kRaisePrints =
    "raise 0xFN arg=0xAAAAAAAA result=0xRRRRRRRR cpu=N -> STATUS result=0xRRRRRRRR get=G set=S\n"
    "raise 0xFN arg=0xAAAAAAAA result=0xRRRRRRRR cpu=N -> no answer   (RBX still holds the signature)";
const char* const kOsUsage = "os ARGUMENTS... [<<< INPUT]";
const char* const kOsSummary =
    "Run tessaloran-smi, the Linux caller, its sources built for the host, as \"tessaloran-smi ARGUMENTS\" with "
    "INPUT (the rest of the line) on standard input: on the calling CPU (--cpu N moves it), with access to the APM "
    "port, its SMIs reaching the dispatcher module through the simulated port, and efivarfs filled from the "
    "store as Linux serves it (variables with runtime access only, the four attribute bytes first). Only after "
    "exit-boot-services: an operating system runs once the firmware has handed over. Then every line it printed, "
    "standard output first. The INPUT is not repeated in the output.";
const char* const kOsPrints =
    "os ARGUMENTS -> exit N    (tessaloran-smi's exit status)\n"
    "LINE...                   (what it printed, unchanged)";

// Both numbers are optional, so each step first looks whether the next word is "on": "raise 0x88
// on 1" leaves argument and result at their defaults. A word after the second number has to be
// "on", so a third number is refused.
ScenarioCommand ParseRaise(ScenarioArguments& args) {
  RaiseCommand command;
  // The whole UINTN range is allowed, so a scenario can also call functions that nobody
  // registered.
  command.function = static_cast<UINTN>(ParseNumber(args.Take("a function number"), UINTN(~UINTN{0})));
  if (!args.Empty() && args.Peek() != "on") command.argument = ParseNumber32(args.Take("an argument"));
  if (!args.Empty() && args.Peek() != "on") command.result = ParseNumber32(args.Take("a result word"));
  if (!args.Empty()) {
    std::string_view on = args.Take("'on'");
    if (on != "on") throw InputError("'raise' expects 'on' after the numbers, not '" + std::string(on) + "'");
    command.cpus = ParseCpuList(args.Take("a list of CPUs after 'on'"));
  }
  args.ExpectEnd();
  return command;
}

// "os a b <<< 1 2" gives the arguments a and b and the input "1 2" with a line break. The input
// words are joined by single spaces, whatever spacing the line had.
ScenarioCommand ParseOs(ScenarioArguments& args) {
  OsCommand command;
  bool input = false;
  while (!args.Empty()) {
    std::string_view word = args.Take("an argument");
    // Tested first, so that a second "<<<" is part of the input.
    if (input) {
      command.input += (command.input.empty() ? "" : " ") + std::string(word);
    } else if (word == "<<<") {
      input = true;
    } else {
      command.arguments.emplace_back(word);
    }
  }
  // "<<<" with nothing after it still sends an empty line; without "<<<" the input has no bytes at
  // all.
  if (input) command.input += '\n';
  return command;
}

void ScenarioRunner::operator()(const RaiseCommand& command) {
  SmmCpuService& cpus = platform_.Cpus();
  std::vector<size_t> callers = command.cpus.empty() ? std::vector<size_t>{platform_.CallingCpu()} : command.cpus;
  // Checked for all CPUs before any register changes, so a refused command leaves the platform as
  // it was.
  auto missing = std::find_if(callers.begin(), callers.end(), [&](size_t cpu) { return cpu >= cpus.CpuCount(); });
  if (missing != callers.end()) {
    throw InputError("CPU " + std::to_string(*missing) + " is not there: the platform has " +
                     std::to_string(cpus.CpuCount()) + " (see 'cpus')");
  }
  // Each CPU holds the call's registers only for the length of its OUT; its
  // registers are as before once the lines are out.
  std::vector<CpuRegisters> before;
  CpuRegisters call = SmiFunctionCallRegisters(command.function, command.argument, command.result);
  for (size_t cpu : callers) {
    before.push_back(cpus.Registers(cpu));
    cpus.Registers(cpu) = call;
  }
  // Traffic counts up over the run, so the difference is what this SMI caused: 5 gets before and 7
  // after print get=2. The SMI is shared, so each answered CPU's line shows the same counts.
  VariableTraffic trafficBefore = platform_.Store().Traffic();
  platform_.RaiseSoftwareSmi(callers.front(), call);
  VariableTraffic traffic = platform_.Store().Traffic() - trafficBefore;
  for (size_t index = 0; index < callers.size(); ++index) {
    const CpuRegisters& after = cpus.Registers(callers[index]);
    out_ << "raise " << HexNumber(command.function, 2) << " arg=" << HexWord32(command.argument)
         << " result=" << HexWord32(command.result) << " cpu=" << callers[index] << " -> ";
    // The call put the signature in RBX and an answer replaces it with a status, so a signature
    // still there means that nobody answered. Otherwise RBX holds the status and the low 32 bits
    // of RAX the result.
    if (after.rbx == SMI_FUNCTION_CALL_SIGNATURE) {
      out_ << "no answer\n";
    } else {
      out_ << EfiStatusName(after.rbx) << " result=" << HexWord32(static_cast<UINT32>(after.rax))
           << " get=" << traffic.gets << " set=" << traffic.sets << '\n';
    }
  }
  // Has to follow the printing, which reads the live registers through a reference.
  for (size_t index = 0; index < callers.size(); ++index) cpus.Registers(callers[index]) = before[index];
}

void ScenarioRunner::operator()(const OsCommand& command) {
  if (platform_.Store().Phase() != VariablePhase::kRuntime) {
    throw InputError("'os' runs an operating system's program: run 'exit-boot-services' first");
  }
  // Built on first use, so a scenario without os never sets up the simulated Linux; later os
  // commands reuse it while os_ holds it.
  if (!os_) os_ = std::make_unique<os_sim::SimulatedLinux>(platform_);
  os_sim::OsRun run = os_->Run(command.arguments, command.input);
  out_ << "os";
  for (const std::string& argument : command.arguments) out_ << ' ' << argument;
  // The program's text is passed on unchanged, with no line break added after it.
  out_ << " -> exit " << run.exitStatus << '\n' << run.out << run.err;
}

}  // namespace tessaloran::sim
