// What every tool's command line does the same way: --version, and a usage
// error reported as one line that says what is wrong,
//   TOOL: MESSAGE; see 'TOOL [SUBCOMMAND] --help'
// instead of CLI11's two lines (its message from
// OsRuntime/Linux/CommandLineText, which tessaloran-smi uses too).
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace tessaloran::command_line {

// The exit status of a usage error, the same for every tool.
inline constexpr int kExitUsage = 2;

// "TOOL (TessaloranPkg) VERSION", the package version of TessaloranPkg.dec.
std::string VersionText(const std::string& tool);
std::string VersionText(const CLI::App& app);

// Adds --version, which prints VersionText and exits 0.
void AddVersionFlag(CLI::App& app);

// A transform for a count option: decimal digits, or hex digits after 0x,
// no sign, from `minimum` to `maximum`; the option then reads the value in
// decimal. Anything else is a usage error that names the option and says
// what it takes, where a plain integer option would wrap a negative value or
// read a leading 0 as octal.
CLI::Validator Count(uint64_t minimum, uint64_t maximum);

// Keeps standard input, output and error open for the whole run: one that
// the caller closed (">&-") is given /dev/null the wrong way round, so that
// using it fails. Otherwise the next file the tool opens would take its
// number, and output meant for the terminal would go into a store file.
void ReserveStandardStreams();

// The exit status once the tool is done: `status`, or 1 when it would be 0
// but standard output could not be written (a full disk, a closed stream),
// after the line "TOOL: cannot write the output: REASON" on standard error.
int FinishOutput(const std::string& tool, int status);

// Parses the command line. Returns nullopt to go on, or the status to exit
// with: 0 after --help or --version (printed on `out`), kExitUsage after a
// usage error (its line printed on `err`).
std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv, std::ostream& out,
                                    std::ostream& err);

}  // namespace tessaloran::command_line
