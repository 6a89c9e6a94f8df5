// tessaloran-smi-cost: the instructions of one SMI for each bench case, split
// into the driver, the dispatcher and the rest. Host/Bench/run-bench.sh runs
// `run` under callgrind and then `report`; see there.
#include <CLI/CLI.hpp>
#include <iostream>

#include "SmiCostCommands.h"

namespace {

int SmiCost(int argc, char** argv) {
  using namespace tessaloran::bench;

  CLI::App app{"Counts the instructions of one SMI for each bench case.", "tessaloran-smi-cost"};
  app.require_subcommand(1);
  app.add_subcommand("run",
                     "Raise each case's SMI once; under valgrind --tool=callgrind --collect-atstart=no, collect "
                     "around that SMI only and dump one profile per case");

  ReportOptions report;
  CLI::App* reportCommand =
      app.add_subcommand("report", "Read the profiles, print the table with its change, write the new table");
  reportCommand->add_option("--dumps", report.dumps, "The folder with callgrind's profiles")->required();
  reportCommand->add_option("--previous", report.previous, "The previous run's table (Markdown)")->required();
  reportCommand->add_option("--write", report.write, "Write the new table here (may be the previous one)");
  reportCommand->add_option("--preamble", report.preamble, "Markdown to put above the table");

  CLI11_PARSE(app, argc, argv);
  if (reportCommand->parsed()) return ReportCostTable(report, std::cout, std::cerr);
  return RunCostCases(std::cout);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return SmiCost(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "tessaloran-smi-cost: " << error.what() << '\n';
    return 1;
  }
}
