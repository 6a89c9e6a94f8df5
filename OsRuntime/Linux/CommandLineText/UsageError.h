// Usage errors as one line, in the form every command-line program of the
// package uses, on the workstation and on the target's Linux alike:
//   TOOL: MESSAGE; see 'TOOL [SUBCOMMAND] --help'
// instead of CLI11's two lines. It needs CLI11 and nothing else, so that a
// target's build of tessaloran-smi takes it without any of Host/.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace tessaloran::usage {

// What is wrong with the command line, for an error that app.parse threw:
// the words it could not place (an unknown option or subcommand, an extra
// argument) before what CLI11 says is missing, which they would otherwise
// be reported as.
std::string UsageErrorMessage(const CLI::App& app, const CLI::ParseError& error);

// `message` with "; see 'TOOL SUB --help'" for `command` added.
std::string WithHelpHint(const CLI::App& command, const std::string& message);

}  // namespace tessaloran::usage
