// tessaloran-smi-cost: the instructions of one SMI for each bench case, split
// into the driver, the dispatcher and the rest. Host/Bench/run-bench.sh runs
// `run` under callgrind and then `report`; see there.
#include <CLI/CLI.hpp>
#include <iostream>
#include <optional>

#include "CommandLine.h"
#include "SmiCostCommands.h"

namespace {

// The exit codes listed here are those of RunCostCases, ReportCostTable and the command-line
// parser; change them together.
constexpr const char* kSmiCostHelp = R"(
`make bench` (Host/Bench/run-bench.sh) runs both halves and keeps the table in
Host/Bench/smi-cost.md; run them by hand to count one change's cost.

Exit status: 0 success; 1 a case cannot be set up, a profile is missing, or a
case's variable traffic is above the least its behaviour needs (the table is
printed and written all the same); 2 a profile cannot be read, the table
cannot be written, or a bad command line (one line "tessaloran-smi-cost:
MESSAGE; see 'tessaloran-smi-cost [SUBCOMMAND] --help'" on standard error).

Example:
  mkdir dumps
  valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=dumps/callgrind.out \
      tessaloran-smi-cost run
  tessaloran-smi-cost report --dumps dumps --previous Host/Bench/smi-cost.md)";

// Collection must start switched off, because RunCostCases toggles it rather than setting it:
// started on, the first toggle would stop the count just before the SMI and the second resume it
// afterwards.
constexpr const char* kRunHelp = R"(
Run it under valgrind --tool=callgrind --collect-atstart=no: collection is
toggled around the measured SMI of each case, after one unmeasured round, and
each case's profile dumped beside --callgrind-out-file. Without callgrind the
SMIs run and nothing is collected. Prints one line a case: its id, and the
variable gets and sets of its SMI.

Example:
  mkdir dumps
  valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=dumps/callgrind.out \
      tessaloran-smi-cost run)";

constexpr const char* kReportHelp = R"(
The table has a row for each case: its variable gets and sets, and the
instructions in the driver, in the dispatcher and in all, each printed with
its change from --previous (a --previous that does not exist is a first run).

Example:
  tessaloran-smi-cost report --dumps dumps --previous Host/Bench/smi-cost.md --write Host/Bench/smi-cost.md)";

// Parses the command line, then runs the chosen half and returns its exit status.
int SmiCost(int argc, char** argv) {
  using namespace tessaloran::bench;

  CLI::App app{"Counts the instructions of one SMI for each bench case.", "tessaloran-smi-cost"};
  app.footer(kSmiCostHelp);
  tessaloran::command_line::AddVersionFlag(app);
  // Exactly one subcommand must be given, which is what lets the last line take "not report" to
  // mean "run".
  app.require_subcommand(1);
  CLI::App* runCommand = app.add_subcommand(
      "run", "Raise each case's SMI once, collecting and dumping a callgrind profile of that SMI alone");
  runCommand->footer(kRunHelp);

  // The options below are bound to these fields by reference and filled during parsing, so this
  // must stay alive until then.
  ReportOptions report;
  CLI::App* reportCommand =
      app.add_subcommand("report", "Read the profiles, print the table with its change, write the new table");
  reportCommand->footer(kReportHelp);
  reportCommand->add_option("--dumps", report.dumps, "The folder with callgrind's profiles")
      ->required()
      ->type_name("DIR");
  // Required on a first run too: a path that cannot be opened gives an empty previous table, and
  // the path still appears in the heading.
  reportCommand->add_option("--previous", report.previous, "The previous run's table (Markdown)")
      ->required()
      ->type_name("FILE");
  // Naming the previous file is fine, since it is read in full before this one is opened. Nothing
  // is written when no count moved.
  reportCommand->add_option("--write", report.write, "Write the new table here (may be the previous one)")
      ->type_name("FILE");
  // Goes into the written file only, not into the printed table.
  reportCommand->add_option("--preamble", report.preamble, "Markdown to put above the table")->type_name("TEXT");

  // A value means that the command line already settled the run and holds the exit status; an
  // empty one means carry on.
  if (std::optional<int> done = tessaloran::command_line::ParseCommandLine(app, argc, argv, std::cout, std::cerr)) {
    return *done;
  }
  if (reportCommand->parsed()) return ReportCostTable(report, std::cout, std::cerr);
  return RunCostCases(std::cout);
}

}  // namespace

int main(int argc, char** argv) {
  tessaloran::command_line::ReserveStandardStreams();
  // The two halves report many failures themselves; what they throw outside their own try blocks,
  // such as while reading the previous table, ends here with status 1.
  try {
    // SmiCost has finished all its printing before FinishOutput is entered with its status.
    return tessaloran::command_line::FinishOutput("tessaloran-smi-cost", SmiCost(argc, argv));
  } catch (const std::exception& error) {
    std::cerr << "tessaloran-smi-cost: " << error.what() << '\n';
    return 1;
  }
}
