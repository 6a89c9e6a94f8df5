// The instruction cost of one SMI per bench case, split into the driver's
// own code, the dispatcher's and everything else (the variable service and
// the rest of the simulated platform), as a Markdown table that is kept
// under version control so that each run shows its change.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "CallgrindProfile.h"

namespace tessaloran::bench {

// The driver's and the dispatcher's counts are the same on every run of the
// same build; the total, which includes the simulator's own code, moves a
// little from run to run, and is printed but never kept or compared.
struct CostSplit {
  uint64_t driver = 0;
  uint64_t dispatcher = 0;
  uint64_t total = 0;
};

// Which code an instruction belongs to. A function whose source lies in the
// driver's or the dispatcher's module folder belongs to that module, and so
// does everything else in the same object (the EDK II libraries linked into
// the image). Functions of the platform's own dispatcher, when it is part of
// the simulator, belong to the dispatcher. The rest is the simulator's.
CostSplit SplitCost(const CallgrindProfile& profile);

// What the bench writes into the dump's trigger, and reads back from it.
struct CaseTrigger {
  std::string id;
  unsigned gets = 0;
  unsigned sets = 0;
};
std::string CaseTriggerText(const CaseTrigger& trigger);
std::optional<CaseTrigger> ParseCaseTrigger(const std::string& trigger);

struct CostRow {
  std::string function;  // "0x85"
  std::string state;
  unsigned gets = 0;
  unsigned sets = 0;
  CostSplit cost;
};

// The table of kept counts as a Markdown document, `preamble` (paragraphs
// of Markdown) above it.
std::string CostTableMarkdown(const std::vector<CostRow>& rows, const std::string& preamble);

// The rows of the first table that CostTableMarkdown wrote; other lines,
// and any later table, are skipped.
std::vector<CostRow> ReadCostTable(std::istream& in);

// Whether two tables hold the same rows with the same kept counts (all but
// the total), in order.
bool SameCounts(const std::vector<CostRow>& rows, const std::vector<CostRow>& previous);

// The table with each kept count followed by its change from the row of
// `previous` with the same function and state: "412 (-8)", "412 (=)", or
// "412 (new)" when there is no such row; with kShown, the total after them,
// as measured.
enum class TotalColumn { kLeftOut, kShown };
std::string CostTableWithDelta(const std::vector<CostRow>& rows, const std::vector<CostRow>& previous,
                               TotalColumn total);

// The file kept under version control: the table below `preamble`, then the
// same table with its change from `previous`, so that the file itself shows
// what the last change that moved a count did. ReadCostTable reads back the
// first table.
std::string CostDocument(const std::vector<CostRow>& rows, const std::vector<CostRow>& previous,
                         const std::string& preamble);

}  // namespace tessaloran::bench
