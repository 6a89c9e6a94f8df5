#include "SmiCostCommands.h"

#include <valgrind/callgrind.h>

#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "CostTable.h"
#include "SmiCases.h"

namespace tessaloran::bench {

int RunCostCases(std::ostream& out) {
  for (const SmiCase& smiCase : SmiCases()) {
    // One platform at a time: the simulated core allows no more.
    auto platform = std::make_unique<SimulatedPlatform>();
    try {
      PrepareCase(*platform, smiCase);
      // One unmeasured round first, so that lazily bound calls and first-use
      // work of the host libraries stay out of the count.
      RaiseMeasured(*platform, smiCase);
      RestoreCase(*platform, smiCase);
    } catch (const std::exception& error) {
      out << "tessaloran-smi-cost: " << error.what() << "\n";
      return 1;
    }

    // Only the SMI itself is counted: not the caller's loading of registers
    // or buffer before it, nor the reading of the answer after it.
    MeasuredSmi smi(*platform, smiCase);
    CALLGRIND_TOGGLE_COLLECT;
    smi.Raise();
    CALLGRIND_TOGGLE_COLLECT;
    SmiReport report = smi.Answer();
    std::string trigger = CaseTriggerText({smiCase.id, report.traffic.gets, report.traffic.sets});
    CALLGRIND_DUMP_STATS_AT(trigger.c_str());
    out << trigger << "\n";
  }
  return 0;
}

int ReportCostTable(const ReportOptions& options, std::ostream& out, std::ostream& errors) {
  std::map<std::string, std::pair<CaseTrigger, CostSplit>> measured;
  try {
    for (const auto& entry : std::filesystem::directory_iterator(options.dumps)) {
      if (entry.path().filename().string().rfind("callgrind.out", 0) != 0) continue;
      std::ifstream in(entry.path());
      if (!in) throw std::runtime_error(entry.path().string() + ": cannot be read");
      CallgrindProfile profile = ReadCallgrindProfile(in, entry.path().string());
      if (std::optional<CaseTrigger> trigger = ParseCaseTrigger(profile.trigger)) {
        measured[trigger->id] = {*trigger, SplitCost(profile)};
      }
    }
  } catch (const std::exception& error) {
    errors << "tessaloran-smi-cost: " << error.what() << "\n";
    return 2;
  }

  int status = 0;
  std::vector<CostRow> rows;
  std::ostringstream above;
  for (const SmiCase& smiCase : SmiCases()) {
    auto found = measured.find(smiCase.id);
    if (found == measured.end()) {
      errors << "tessaloran-smi-cost: no profile for case " << smiCase.id << " in " << options.dumps.string() << "\n";
      status = 1;
      continue;
    }
    const auto& [trigger, cost] = found->second;
    rows.push_back({smiCase.function, smiCase.state, trigger.gets, trigger.sets, cost});
    if (trigger.gets > smiCase.leastTraffic.gets || trigger.sets > smiCase.leastTraffic.sets) {
      above << "  " << smiCase.function << " " << smiCase.state << ": " << trigger.gets << " gets, " << trigger.sets
            << " sets; the behaviour needs " << smiCase.leastTraffic.gets << " and " << smiCase.leastTraffic.sets
            << "\n";
      status = 1;
    }
  }

  std::vector<CostRow> previous;
  if (std::ifstream in(options.previous); in) previous = ReadCostTable(in);
  out << "Instructions per SMI (callgrind), change from " << options.previous.string() << ":\n\n"
      << CostTableWithDelta(rows, previous, TotalColumn::kShown);
  if (!above.str().empty()) errors << "variable traffic above the least the behaviour needs:\n" << above.str();

  // A run that moved no count leaves the file alone, so that it keeps
  // showing the change of the run that last moved one.
  bool moved = !SameCounts(rows, previous);
  if (options.write.empty() && moved) {
    out << "\nThe counts moved from " << options.previous.string()
        << "; 'make bench BENCH_UPDATE=1' writes them there, to commit with the change that moved them.\n";
  }
  if (!options.write.empty() && moved) {
    std::ofstream file(options.write);
    file << CostDocument(rows, previous, options.preamble);
    if (!file) {
      errors << "tessaloran-smi-cost: cannot write " << options.write.string() << "\n";
      return 2;
    }
  }
  return status;
}

}  // namespace tessaloran::bench
