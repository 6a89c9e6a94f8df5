// A callgrind profile as its output file states it: the instructions each
// function executed itself (not those of the functions it called), with the
// object and the source file it belongs to, and the reason the profile was
// dumped.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace tessaloran::bench {

struct FunctionCost {
  std::string object;    // the ELF object, as callgrind names it
  std::string file;      // the function's source file, "???" without debug information
  std::string function;  // demangled name
  uint64_t instructions = 0;
};

struct CallgrindProfile {
  std::string trigger;  // "desc: Trigger:" without the prefix: "Client Request: ..." or "Program termination"
  uint64_t totalInstructions = 0;
  std::vector<FunctionCost> functions;  // one entry per object and function, in the order they first appear
};

// Reads one profile part in callgrind's format ("positions:", "events:",
// "ob=", "fl=", "fn=", compressed names, relative positions, "calls=" lines
// whose next line is the called function's inclusive cost). Counts the Ir
// event. Throws std::runtime_error naming `source` and the line on input it
// cannot read.
CallgrindProfile ReadCallgrindProfile(std::istream& in, const std::string& source);

}  // namespace tessaloran::bench
