// Usage errors as one line, in the form every tool of the package uses:
//   tessaloran-smi: MESSAGE; see 'tessaloran-smi [SUBCOMMAND] --help'
// instead of CLI11's two lines. The workstation tools have the same rules in
// Host/Tools/CommandLine; a target has none of Host/, so they are kept here
// as well.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace tessaloran::os {

// What is wrong with the command line, for an error that app.parse threw.
std::string UsageErrorMessage(const CLI::App& app, const CLI::ParseError& error);

// "see 'tessaloran-smi SUB --help'" added to a message about `command`.
std::string WithHelpHint(const CLI::App& command, const std::string& message);

}  // namespace tessaloran::os
