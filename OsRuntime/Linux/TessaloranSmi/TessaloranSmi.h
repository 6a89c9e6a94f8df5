// tessaloran-smi: the five SMI functions of the Tessaloran SMI services and
// their two variables, from a Linux operating system. Everything but main:
// the command line, the calls and the record, run against a CallerSystem.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "CallerSystem.h"

namespace tessaloran::os {

// Runs one command line (`arguments` without the program's name) and
// returns the exit status. Reads a key from `in`; prints answers on `out`
// and one-line errors on `err`.
int RunTessaloranSmi(const std::vector<std::string>& arguments, CallerSystem& system, std::istream& in,
                     std::ostream& out, std::ostream& err);

}  // namespace tessaloran::os
