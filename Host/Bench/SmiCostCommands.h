// The two halves of the instruction count per SMI: `run` raises each bench
// case's SMI once with callgrind collecting only around it and dumping a
// profile per case; `report` reads those profiles back into the cost table,
// prints it with its change from the previous run's table and, when a count
// moved, writes the new one in its place together with that change.
#pragma once

#include <filesystem>
#include <ostream>

namespace tessaloran::bench {

// Returns the exit status: 0, or 1 when a case cannot be set up.
int RunCostCases(std::ostream& out);

struct ReportOptions {
  std::filesystem::path dumps;     // the folder callgrind wrote its profiles into
  std::filesystem::path previous;  // the previous run's table; need not exist
  std::filesystem::path write;     // where the new table goes when a count moved; empty: nowhere
  std::string preamble;            // Markdown above the table
};

// Returns the exit status: 0; 1 when a case's profile is missing or a
// case's variable traffic is above the least its behaviour needs (the table
// is printed and written all the same); 2 when a profile cannot be read.
int ReportCostTable(const ReportOptions& options, std::ostream& out, std::ostream& errors);

}  // namespace tessaloran::bench
