// The scenario language, one command a line: what a line says, or why it
// says nothing the simulator understands. Every command is one row of the
// command table, which `--help` prints as it stands.
#pragma once

#include <string_view>
#include <vector>

#include "ScenarioArguments.h"
#include "ScenarioCommand.h"

namespace tessaloran::sim {

struct ScenarioCommandSyntax {
  std::string_view name;     // the command's first word
  std::string_view usage;    // each form of the line, one a line
  std::string_view summary;  // what it does, as --help says it
  std::string_view prints;   // the form of each line it prints, one a line; empty when it prints nothing
  // Reads the arguments after the name; throws InputError with a message
  // for the user.
  ScenarioCommand (*parse)(ScenarioArguments& arguments);
};

// Every command, in the order --help lists them.
const std::vector<ScenarioCommandSyntax>& ScenarioCommandTable();

// Parses the command part of a line (as LineContent gives it).
// Throws InputError with a message for the user.
ScenarioCommand ParseCommand(std::string_view text);

}  // namespace tessaloran::sim
