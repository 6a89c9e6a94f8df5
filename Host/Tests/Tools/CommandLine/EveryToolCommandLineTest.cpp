// Every tool, and every subcommand its --help lists, answers --help with a
// usage and an example of that very command; --version is one line with the
// package version; an unknown option is one usage line on standard error,
// exit 2. The subcommands are read from the help itself, so a new one is
// checked as soon as it is added.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "ToolProcess.h"

namespace tessaloran::sim_tests {
namespace {

using test_support::kClosedOutput;
using test_support::Lines;
using test_support::RunProgram;
using test_support::RunProgramWithOutput;
using test_support::ToolRun;

struct Tool {
  std::string name;
  std::string path;
};

void PrintTo(const Tool& tool, std::ostream* out) { *out << tool.name; }

std::vector<Tool> BuiltTools() {
  return {
#include "BuiltTools.inc"
  };
}

// "TOOL SUB ...", as a user types it.
std::string CommandText(const Tool& tool, const std::vector<std::string>& path) {
  std::string text = tool.name;
  for (const std::string& word : path) text += " " + word;
  return text;
}

// The names in the "Subcommands:" section of a CLI11 help text.
std::vector<std::string> SubcommandsIn(const std::string& help) {
  std::vector<std::string> names;
  bool inSection = false;
  static const std::regex kRow(R"(^  ([a-z][a-z0-9-]*)( .*)?$)");
  for (const std::string& line : Lines(help)) {
    if (line == "Subcommands:") {
      inSection = true;
    } else if (inSection) {
      std::smatch row;
      if (!std::regex_match(line, row, kRow)) break;
      names.push_back(row[1]);
    }
  }
  return names;
}

// The tool itself ({}) and each subcommand below it, as the help texts list
// them.
std::vector<std::vector<std::string>> CommandPaths(const Tool& tool) {
  std::vector<std::vector<std::string>> paths{{}};
  for (size_t next = 0; next < paths.size(); ++next) {
    std::vector<std::string> arguments = paths[next];
    arguments.push_back("--help");
    for (const std::string& name : SubcommandsIn(RunProgram(tool.path, arguments).out)) {
      std::vector<std::string> subcommand = paths[next];
      subcommand.push_back(name);
      paths.push_back(subcommand);
    }
  }
  return paths;
}

// The lines after an "Example:" or "Examples:" heading, to the end.
std::vector<std::string> ExampleLines(const std::string& help) {
  std::vector<std::string> lines = Lines(help);
  auto heading = std::find_if(lines.begin(), lines.end(),
                              [](const std::string& line) { return line == "Example:" || line == "Examples:"; });
  if (heading == lines.end()) return {};
  lines.erase(lines.begin(), heading + 1);
  return lines;
}

class EveryToolCommandLine : public testing::TestWithParam<Tool> {};

TEST_P(EveryToolCommandLine, HelpOfEachCommandShowsAnExampleOfThatCommand) {
  const Tool& tool = GetParam();
  for (const std::vector<std::string>& path : CommandPaths(tool)) {
    std::string command = CommandText(tool, path);
    SCOPED_TRACE(command + " --help");
    std::vector<std::string> arguments = path;
    arguments.push_back("--help");
    ToolRun help = RunProgram(tool.path, arguments);

    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.err, "");
    std::vector<std::string> examples = ExampleLines(help.out);
    ASSERT_FALSE(examples.empty()) << help.out;
    bool showsThisCommand = false;
    for (const std::string& line : examples) {
      showsThisCommand = showsThisCommand || line.find(command) != std::string::npos;
    }
    EXPECT_TRUE(showsThisCommand) << "no example of '" << command << "' in\n" << help.out;
  }
}

TEST_P(EveryToolCommandLine, VersionIsOneLineWithThePackageVersion) {
  const Tool& tool = GetParam();
  ToolRun run = RunProgram(tool.path, {"--version"});

  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(std::regex_match(run.out, std::regex(tool.name + R"( \(TessaloranPkg\) [0-9][0-9.]*\n)"))) << run.out;
  EXPECT_EQ(run.err, "");
}

// Output that did not reach its reader fails the run: a full disk, or a
// standard output the caller closed. The status is 1, or for
// tessaloran-smi, whose 1 is a call's error status, its own 14.
TEST_P(EveryToolCommandLine, OutputThatCannotBeWrittenFailsTheRun) {
  const Tool& tool = GetParam();
  std::vector<std::vector<std::string>> commands{{"--version"}};
  if (tool.name == "tessaloran-sim") commands.push_back({"demo"});
  if (tool.name == "tessaloran-soak") commands.push_back({"--steps", "200"});
  if (tool.name == "fpconfig") commands.push_back({"table"});
  for (const std::vector<std::string>& command : commands) {
    for (const char* output : {"/dev/full", kClosedOutput}) {
      SCOPED_TRACE(CommandText(tool, command) + " > " + output);
      ToolRun run = RunProgramWithOutput(tool.path, output, command);
      EXPECT_EQ(run.exitStatus, tool.name == "tessaloran-smi" ? 14 : 1);
      EXPECT_EQ(run.err.rfind(tool.name + ": cannot write the output", 0), 0u) << run.err;
    }
  }
}

TEST_P(EveryToolCommandLine, UnknownOptionOfEachCommandIsOneUsageLine) {
  const Tool& tool = GetParam();
  for (const std::vector<std::string>& path : CommandPaths(tool)) {
    SCOPED_TRACE(CommandText(tool, path));
    std::vector<std::string> arguments = path;
    arguments.push_back("--no-such-option");
    ToolRun run = RunProgram(tool.path, arguments);

    std::string where = path.empty() ? "" : " for '" + path.back() + "'";
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, tool.name + ": unknown option '--no-such-option'" + where + "; see '" + CommandText(tool, path) +
                           " --help'\n");
  }
}

std::string TestName(const testing::TestParamInfo<Tool>& info) {
  return std::regex_replace(info.param.name, std::regex("-"), "_");
}

INSTANTIATE_TEST_SUITE_P(Built, EveryToolCommandLine, testing::ValuesIn(BuiltTools()), TestName);

}  // namespace
}  // namespace tessaloran::sim_tests
