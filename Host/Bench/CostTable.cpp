/*
 * Turns a profile into driver, dispatcher and total instruction counts, and writes and reads the
 * Markdown table that keeps them. SplitCost assigns each function to an owner, while the trigger
 * functions carry a case's id and counts through the dump's trigger text. ReadCostTable takes back
 * what CostTableMarkdown wrote, and its rows are what SameCounts and the change columns compare
 * against. The header constant is shared by writer and reader, so changing its text makes tables
 * kept earlier unreadable.
 */
#include "CostTable.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

namespace tessaloran::bench {
namespace {

enum class Owner { kDriver, kDispatcher, kOther };

constexpr const char* kDriverFolder = "Services/TessaloranSmiServices/";
constexpr const char* kDispatcherFolder = "Services/SmiFunctionDispatcher/";
// The simulator's own dispatcher, when the platform uses it.
constexpr const char* kHostDispatcherScope = "HostSmiFunctionDispatcher::";

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

Owner OwnerBySource(const FunctionCost& function) {
  if (Contains(function.file, kDriverFolder)) return Owner::kDriver;
  if (Contains(function.file, kDispatcherFolder)) return Owner::kDispatcher;
  return Owner::kOther;
}

// The kept table has only the counts that a run reproduces exactly; the
// total also counts the simulator's own code (its standard library, its
// allocator), which moves from run to run, so it is printed, never kept.
const char* kHeader = "| Function | State | Gets | Sets | Driver | Dispatcher |";
const char* kRule = "|---|---|---:|---:|---:|---:|";
const char* kHeaderWithTotal = "| Function | State | Gets | Sets | Driver | Dispatcher | Total (varies) |";
const char* kRuleWithTotal = "|---|---|---:|---:|---:|---:|---:|";

// Undoes Row: "| 0x85 | locked |" gives "0x85" and "locked". The leading bar is cut off first, and
// the closing bar adds no empty cell because getline finds nothing after it. The line must not be
// empty, and a cell must not itself contain a bar.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream in(line.substr(1));
  while (std::getline(in, cell, '|')) {
    size_t begin = cell.find_first_not_of(' ');
    size_t end = cell.find_last_not_of(' ');
    cells.push_back(begin == std::string::npos ? "" : cell.substr(begin, end - begin + 1));
  }
  return cells;
}

// The subtraction is done signed, since an unsigned one would wrap when the count falls. With 412
// now and 400 before the text is "412 (+12)"; to_string supplies the sign only for a negative
// change.
std::string WithDelta(uint64_t now, const std::optional<uint64_t>& before) {
  std::string text = std::to_string(now);
  if (!before) return text + " (new)";
  if (now == *before) return text + " (=)";
  long long change = static_cast<long long>(now) - static_cast<long long>(*before);
  return text + " (" + (change > 0 ? "+" : "") + std::to_string(change) + ")";
}

std::string Row(const std::vector<std::string>& cells) {
  std::string line;
  for (const std::string& cell : cells) line += "| " + cell + " ";
  return line + "|\n";
}

}  // namespace

CostSplit SplitCost(const CallgrindProfile& profile) {
  // The first pass must see the whole profile before any cost is assigned, because a library
  // function can be listed ahead of the module function that shows whose object it is.
  std::map<std::string, std::set<Owner>> objectOwners;
  for (const FunctionCost& function : profile.functions) {
    Owner owner = OwnerBySource(function);
    if (owner != Owner::kOther) objectOwners[function.object].insert(owner);
  }

  CostSplit split;
  for (const FunctionCost& function : profile.functions) {
    Owner owner = OwnerBySource(function);
    if (owner == Owner::kOther) {
      auto found = objectOwners.find(function.object);
      // Only an object with a single owner passes that owner on to its other functions. If driver
      // code costs 100 and a library function in the same object 40, the driver gets 140. Where
      // both modules share one object, the library function's owner cannot be told, so its cost
      // goes into the total alone.
      if (found != objectOwners.end() && found->second.size() == 1) {
        owner = *found->second.begin();
      } else if (Contains(function.function, kHostDispatcherScope)) {
        owner = Owner::kDispatcher;
      }
    }
    if (owner == Owner::kDriver) split.driver += function.instructions;
    if (owner == Owner::kDispatcher) split.dispatcher += function.instructions;
    split.total += function.instructions;
  }
  return split;
}

// The id must be one word without spaces, because ParseCaseTrigger splits the text at whitespace.
// An example is "smi-case 0x85 gets=2 sets=1".
std::string CaseTriggerText(const CaseTrigger& trigger) {
  return "smi-case " + trigger.id + " gets=" + std::to_string(trigger.gets) + " sets=" + std::to_string(trigger.sets);
}

std::optional<CaseTrigger> ParseCaseTrigger(const std::string& trigger) {
  const std::string marker = "smi-case ";
  // The marker is searched for rather than expected at the start, since callgrind puts its own
  // "Client Request: " before the text. A missing marker, a missing field or a count that is no
  // number gives nullopt instead of an exception.
  size_t at = trigger.find(marker);
  if (at == std::string::npos) return std::nullopt;
  std::istringstream in(trigger.substr(at + marker.size()));
  CaseTrigger parsed;
  std::string gets;
  std::string sets;
  if (!(in >> parsed.id >> gets >> sets) || gets.rfind("gets=", 0) != 0 || sets.rfind("sets=", 0) != 0) {
    return std::nullopt;
  }
  try {
    parsed.gets = static_cast<unsigned>(std::stoul(gets.substr(5)));
    parsed.sets = static_cast<unsigned>(std::stoul(sets.substr(5)));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return parsed;
}

std::string CostTableMarkdown(const std::vector<CostRow>& rows, const std::string& preamble) {
  std::string text = (preamble.empty() ? "" : preamble + "\n\n") + kHeader + "\n" + kRule + "\n";
  for (const CostRow& row : rows) {
    text += Row({row.function, row.state, std::to_string(row.gets), std::to_string(row.sets),
                 std::to_string(row.cost.driver), std::to_string(row.cost.dispatcher)});
  }
  return text;
}

std::vector<CostRow> ReadCostTable(std::istream& in) {
  std::vector<CostRow> rows;
  bool inTable = false;
  for (std::string line; std::getline(in, line);) {
    if (line == kHeader) {
      inTable = true;
      continue;
    }
    if (!inTable || line == kRule) continue;
    if (line.empty() || line[0] != '|') {
      // The first line outside the table ends it once a row has been read. Without this stop the
      // change table in the same document, which has the same header, would be read too: stoul
      // takes "412 (-8)" as 412, so the rows would appear twice.
      if (!rows.empty()) break;
      continue;
    }
    std::vector<std::string> cells = Cells(line);
    if (cells.size() != 6) continue;
    try {
      CostRow row;
      row.function = cells[0];
      row.state = cells[1];
      row.gets = static_cast<unsigned>(std::stoul(cells[2]));
      row.sets = static_cast<unsigned>(std::stoul(cells[3]));
      // The total is not in the kept table, so it is set to 0 here and must not be compared with a
      // measured one.
      row.cost = {std::stoull(cells[4]), std::stoull(cells[5]), 0};
      rows.push_back(row);
    } catch (const std::exception&) {
      // A row that is not ours, such as a note in table form.
    }
  }
  return rows;
}

bool SameCounts(const std::vector<CostRow>& rows, const std::vector<CostRow>& previous) {
  auto same = [](const CostRow& a, const CostRow& b) {
    return a.function == b.function && a.state == b.state && a.gets == b.gets && a.sets == b.sets &&
           a.cost.driver == b.cost.driver && a.cost.dispatcher == b.cost.dispatcher;
  };
  // Passing both ends of both ranges makes tables of different length unequal instead of reading
  // past the shorter one.
  return std::equal(rows.begin(), rows.end(), previous.begin(), previous.end(), same);
}

std::string CostTableWithDelta(const std::vector<CostRow>& rows, const std::vector<CostRow>& previous,
                               TotalColumn total) {
  bool withTotal = total == TotalColumn::kShown;
  std::string text =
      std::string(withTotal ? kHeaderWithTotal : kHeader) + "\n" + (withTotal ? kRuleWithTotal : kRule) + "\n";
  for (const CostRow& row : rows) {
    auto sameRow = [&row](const CostRow& candidate) {
      return candidate.function == row.function && candidate.state == row.state;
    };
    // Rows are matched by function and state, not by position, so reordering them does not make
    // them new. A row found only in the previous table does not appear in the output.
    auto found = std::find_if(previous.begin(), previous.end(), sameRow);
    const CostRow* before = found == previous.end() ? nullptr : &*found;
    auto was = [&](auto member) -> std::optional<uint64_t> {
      if (before == nullptr) return std::nullopt;
      return before->*member;
    };
    auto costWas = [&](uint64_t CostSplit::*member) -> std::optional<uint64_t> {
      if (before == nullptr) return std::nullopt;
      return before->cost.*member;
    };
    std::vector<std::string> cells{row.function,
                                   row.state,
                                   WithDelta(row.gets, was(&CostRow::gets)),
                                   WithDelta(row.sets, was(&CostRow::sets)),
                                   WithDelta(row.cost.driver, costWas(&CostSplit::driver)),
                                   WithDelta(row.cost.dispatcher, costWas(&CostSplit::dispatcher))};
    // The total is shown without a change, as rows read back from a kept table have none to
    // compare with.
    if (withTotal) cells.push_back(std::to_string(row.cost.total));
    text += Row(cells);
  }
  return text;
}

std::string CostDocument(const std::vector<CostRow>& rows, const std::vector<CostRow>& previous,
                         const std::string& preamble) {
  // The plain table has to come first, because ReadCostTable stops after the first one and the
  // next run takes its previous counts from there.
  return CostTableMarkdown(rows, preamble) + "\n## Change from the previous table\n\n" +
         CostTableWithDelta(rows, previous, TotalColumn::kLeftOut);
}

}  // namespace tessaloran::bench
