// tessaloran-sim: the Tessaloran SMI services driver on the simulated SMM
// platform, driven by scenarios. The command line lives here; what the
// subcommands do is in SimCommands.
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>

#include "CommandLine.h"
#include "DriverImage.h"
#include "ExitStatus.h"
#include "OutputFormat.h"
#include "ScenarioHelp.h"
#include "SimCommands.h"

namespace {

// Footer of the top-level --help. The statuses listed are the constants in ExitStatus.h, and the
// two have to stay in step.
constexpr const char* kExitStatusHelp = R"(
Exit status, and the one line a failure prints on standard error:
  0  success
  1  the driver image cannot be loaded, or the store file or the output cannot
     be written:
       tessaloran-sim: MESSAGE
  2  a scenario or store file line is wrong (FILE is <stdin> for standard input):
       tessaloran-sim: FILE:LINE: MESSAGE
     a scenario or store file cannot be read:
       tessaloran-sim: FILE: cannot read: REASON
     a store file is not a store, or could not be written back (before the run):
       tessaloran-sim: FILE: MESSAGE
     the command line is wrong:
       tessaloran-sim: MESSAGE; see 'tessaloran-sim [SUBCOMMAND] --help'
  After a failure the store file is as it was. Standard output has the lines of
  every command that ran before it.

Examples:
  tessaloran-sim demo
  tessaloran-sim run --store platform.store lifecycle.scenario
  printf 'status 01\nrecord 000000000001\nboot\nsmi 0x88\n' | tessaloran-sim run -

The scenario language, its output lines and the store file: tessaloran-sim run --help)";

// Appended to the scenario language help to form the footer of run --help; the line break right
// after the opening delimiter keeps the two texts apart. In a raw string the \n in the printf
// example stays a backslash and an n, as a shell user has to type it.
constexpr const char* kStoreFileHelp = R"(
Store file (--store): a text store, one variable a line, NAME GUID ATTRS HEX,
with '#' comments and blank lines, e.g.
  OrvaneTessaloranFpConfig 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26 0x00000007 000000000001
or an EDK II NV variable-store image such as a copy of OVMF_VARS_4M.fd, told
apart by content. A store holding a variable upstream's store could never
hold (no data, attributes 0, the append bit 0x40) is refused, in either
format, and so is an empty file. A store file that does not exist starts the
run with no variables. An image is the run's flash store: the variable service
writes it as upstream's variable driver writes flash, with OVMF's size limits
for its size, so it fills as flash does. During boot a full store is
reclaimed (compacted to its live variables); at OS runtime (after
exit-boot-services) a write that finds it full answers EFI_OUT_OF_RESOURCES,
which the driver reports as EFI_DEVICE_ERROR, until the next boot. After a
run without errors the store is written back, through a temporary file and a
rename: a text store keeps its comments and the lines of unchanged variables;
an image keeps every byte the variable service did not write. After an error
the file stays as it was. A store that could not be written back (read-only,
or in a directory the user may not write) is refused before the run; a
symbolic link is followed and its target replaced; "-" is refused (a store is
read and replaced as a whole).

Example:
  $ printf 'status 01\nrecord 000000000001\nboot\nsmi 0x85 0x12345678\nshow record\n' \
      | tessaloran-sim run -
  boot -> EFI_SUCCESS registered=0x85,0x87,0x88,0x8D,0x8E get=2 set=0
  smi 0x85 arg=0x12345678 result=0x00000000 -> EFI_SUCCESS result=0x00000000 get=1 set=1
  record 87E2A4C00101 attrs=0x00000007)";

// The record and status quoted here are those of DemoStoreText, so they change together.
constexpr const char* kDemoHelp = R"(
The demo starts from a built-in store (security status 1, record
000000000001), runs the scenario that --print-scenario prints, and echoes each
command as a "# COMMAND" line before its output.

Examples:
  tessaloran-sim demo
  tessaloran-sim demo --print-scenario > lifecycle.scenario
  tessaloran-sim run lifecycle.scenario      # the same lines, without the echo)";

// Declares the options, parses, then hands over to one subcommand. CLI11 keeps references to the
// variables the options are bound to, so image, run, store and demo all have to live until
// ParseCommandLine is done.
int RunCommandLine(int argc, char** argv) {
  using namespace tessaloran::sim;

  CLI::App app{"Runs the Tessaloran SMI services driver on the simulated SMM platform.", "tessaloran-sim"};
  app.footer(kExitStatusHelp);
  tessaloran::command_line::AddVersionFlag(app);
  // Exactly one subcommand has to be given, which the dispatch at the end relies on.
  app.require_subcommand(1);
  // Options of the top level, such as --image, may also follow the subcommand.
  app.fallthrough();

  // Holds the default before the option is added, so that the help can show it. It is a variable
  // of its own because --image belongs to the top level and serves both subcommands; each gets a
  // copy after parsing.
  std::string image = tessaloran::DefaultDriverImagePath().string();
  app.add_option("--image", image, "The driver image to load")->capture_default_str()->type_name("PATH");

  RunOptions run;
  CLI::App* runCommand = app.add_subcommand("run", "Run a scenario, one command a line, from a file or standard input");
  runCommand->footer(ScenarioLanguageHelp() + kStoreFileHelp);
  runCommand->add_option("FILE", run.scenario, "The scenario file, or - for standard input")->required();
  // Kept apart from run.store, so that a run without --store can be told from one that names a
  // file.
  std::string store;
  runCommand
      ->add_option("--store", store,
                   "Start from this store file (see below) and write the variables back after a run without errors")
      ->type_name("FILE");

  DemoOptions demo;
  CLI::App* demoCommand =
      app.add_subcommand("demo", "Run the built-in lock lifecycle, printing each command before its output");
  demoCommand->footer(kDemoHelp);
  demoCommand->add_flag("--print-scenario", demo.printScenario, "Print the built-in scenario instead of running it");

  // A value ends the program here with that status, before a scenario is opened or a driver image
  // is loaded.
  if (std::optional<int> done = tessaloran::command_line::ParseCommandLine(app, argc, argv, std::cout, std::cerr)) {
    return *done;
  }

  // A subcommand tests true when it was named on the command line.
  if (*runCommand) {
    run.image = image;
    // Without --store the string is still empty, and run.store stays as RunOptions initialised it.
    if (!store.empty()) run.store = store;
    return RunScenarioCommand(run, std::cout, std::cerr);
  }
  // With one subcommand required and only two declared, not run means demo. A third subcommand
  // would need its own test before this point.
  demo.image = image;
  return RunDemoCommand(demo, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  tessaloran::command_line::ReserveStandardStreams();
  // A scenario on standard input streams like one from a file: read in
  // blocks, and not tied to standard output, which the runner flushes
  // whenever it is about to wait for input.
  std::ios::sync_with_stdio(false);
  // With the synchronisation off, C stdio and the C++ streams buffer separately, so a printf added
  // to this program could come out before or after std::cout lines written around it.
  std::cin.tie(nullptr);
  // The subcommands report their own failures; this catches what is left,
  // such as running out of memory, so that it still ends in one line.
  try {
    // The command line runs to its end before FinishOutput is called with its status, and what
    // FinishOutput returns is the exit status.
    return tessaloran::command_line::FinishOutput("tessaloran-sim", RunCommandLine(argc, argv));
  } catch (const std::exception& error) {
    std::cerr << tessaloran::sim::FailureLine(error.what()) << '\n';
    // Status 1, not 2: an exception that gets this far is not put down to the user's input.
    return tessaloran::sim::kExitPlatformFailure;
  }
}
