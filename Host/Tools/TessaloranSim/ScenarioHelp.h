// The part of `tessaloran-sim --help` that describes the scenario language,
// built from the command table so that it lists every command there is.
#pragma once

#include <string>

namespace tessaloran::sim {

// The commands, their forms and what they print, wrapped for a terminal.
std::string ScenarioLanguageHelp();

}  // namespace tessaloran::sim
