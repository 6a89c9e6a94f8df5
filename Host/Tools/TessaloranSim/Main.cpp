// tessaloran-sim: the Tessaloran SMI services driver on the simulated SMM
// platform, driven by scenarios. The command line lives here; what the
// subcommands do is in SimCommands.
#include <CLI/CLI.hpp>
#include <iostream>

#include "DriverImage.h"
#include "ExitStatus.h"
#include "OutputFormat.h"
#include "SimCommands.h"

namespace {

constexpr const char* kScenarioLanguage = R"(
Scenario language (run FILE): one command a line; '#' starts a comment to the
end of the line; blank lines are ignored. Numbers are decimal or hex with 0x;
byte strings are contiguous hex digits, two per byte, at most 4096 bytes.

  status HEX | status missing    set or delete "OrvaneSecurityStatus" (attributes 0x7)
  record HEX [attrs=N]           set "OrvaneTessaloranFpConfig" (default attributes 0x7),
  record missing                 or delete it; allowed while the driver runs
  fail get|set [N] [after M]     the next N (default 1) SmmGetVariable/SmmSetVariable calls,
                                 once M (default 0) have succeeded, fail with EFI_DEVICE_ERROR
  protocol dispatcher|variable present|missing
                                 whether the next boots offer the SMI function dispatcher or
                                 the SMM variable service (both present by default)
  boot                           platform reset (only the variables survive), then the SMM
                                 driver dispatch: a fresh driver image is loaded and started
                                 once its depex holds
  smi FN [ARG] [RESULT]          raise the SMI for function FN with Argument ARG and Result
                                 RESULT on entry (both default 0)
  show record | show state       print the record variable or the driver's service state

Output lines:
  boot -> STATUS registered=0x85,0x87,... get=G set=S      (registered=none when empty)
  boot -> not-started missing=NAME,... get=G set=S         (the driver's depex never held;
                                 NAME: each protocol it waits for, missing=none when empty)
  smi 0xFN arg=0xAAAAAAAA result=0xRRRRRRRR -> STATUS result=0xRRRRRRRR get=G set=S
  smi 0xFN arg=0xAAAAAAAA result=0xRRRRRRRR -> unregistered
  record HEX attrs=0xAAAAAAAA | record missing
  state enabled=E lock=L secondary=S key=0xKKKKKKKK
The first result= of an smi line is the Result word on entry, the second the
word on return; G and S count the variable calls of that boot or SMI, failed
ones included. `run` prints no echo of the commands; `demo` prints each
command as a "# COMMAND" line before its output.

Store file (--store): one variable a line, NAME GUID ATTRS HEX, e.g.
  OrvaneTessaloranFpConfig 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26 0x00000007 000000000001

Exit status: 0 success; 1 the driver image cannot be loaded or the store file
cannot be written; 2 a scenario or store file error, an unreadable file or a
usage error (one line "tessaloran-sim: FILE:LINE: message" on stderr; the
store file is then left untouched).)";

int RunCommandLine(int argc, char** argv) {
  using namespace tessaloran::sim;

  CLI::App app{"Runs the Tessaloran SMI services driver on the simulated SMM platform.", "tessaloran-sim"};
  app.footer(kScenarioLanguage);
  app.require_subcommand(1);
  // Options of the top level, such as --image, may also follow the subcommand.
  app.fallthrough();

  std::string image = tessaloran::DefaultDriverImagePath().string();
  app.add_option("--image", image, "The driver image to load")->capture_default_str()->type_name("PATH");

  RunOptions run;
  CLI::App* runCommand =
      app.add_subcommand("run", "Run a scenario file, one command a line (see below); prints no command echo");
  runCommand->add_option("FILE", run.scenario, "The scenario file, or - for standard input")->required();
  std::string store;
  runCommand
      ->add_option("--store", store,
                   "Start from the variables in this store file (empty if it does not exist) and, after a run "
                   "without errors, write the final variables back to it (through a temporary file and a rename)")
      ->type_name("FILE");

  DemoOptions demo;
  CLI::App* demoCommand = app.add_subcommand(
      "demo",
      "Run the built-in lifecycle scenario against the built-in store (security status 1, record 000000000001), "
      "echoing each command as a '# COMMAND' line before its output");
  demoCommand->add_flag("--print-scenario", demo.printScenario,
                        "Print the built-in scenario instead of running it; the text is valid input for run");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    app.exit(error);
    return kExitInputError;
  }

  if (*runCommand) {
    run.image = image;
    if (!store.empty()) run.store = store;
    return RunScenarioCommand(run, std::cout, std::cerr);
  }
  demo.image = image;
  return RunDemoCommand(demo, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  // The subcommands report their own failures; this catches what is left,
  // such as running out of memory, so that it still ends in one line.
  try {
    return RunCommandLine(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << tessaloran::sim::FailureLine(error.what()) << '\n';
    return tessaloran::sim::kExitPlatformFailure;
  }
}
