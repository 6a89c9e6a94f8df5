// The scenario language, one command a line: what a line says, or why it
// says nothing the simulator understands.
#pragma once

#include <string_view>

#include "ScenarioCommand.h"

namespace tessaloran::sim {

// Parses the command part of a line (as LineContent gives it).
// Throws InputError with a message for the user.
ScenarioCommand ParseCommand(std::string_view text);

}  // namespace tessaloran::sim
