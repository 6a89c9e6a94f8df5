// The built fpconfig as a user runs it: help on the tool and on every
// subcommand, and command-line mistakes as one line with exit status 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolProcess.h"

namespace tessaloran::fpconfig_tests {
namespace {

using sim_tests::ToolRun;

// Runs the built program as a separate process and compares its exit status, standard output and
// standard error. Help and a successful encode must exit 0, while mistakes must exit 2 with
// nothing on standard output. The messages are compared in full, so rewording one in the tool
// means changing it here too.
ToolRun RunFpConfig(const std::vector<std::string>& arguments) {
  return sim_tests::RunProgram(TESSALORAN_FPCONFIG_PATH, arguments);
}

TEST(FpConfigCommandLine, HelpOnTheToolAndEverySubcommandHasAnExample) {
  // The first entry stands for the tool itself. A new subcommand has to be added here by hand, and
  // to the two messages below that list them all.
  for (const char* subcommand : {"", "encode", "decode", "table", "provision", "vars", "get", "set", "delete"}) {
    SCOPED_TRACE(subcommand);
    std::vector<std::string> arguments{"--help"};
    // The subcommand goes before the option, giving for example "encode --help"; the tool's own
    // help is asked for with --help alone.
    if (*subcommand != 0) arguments.insert(arguments.begin(), subcommand);
    ToolRun help = RunFpConfig(arguments);
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_NE(help.out.find("Example:\n"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find(std::string("fpconfig ") + subcommand), std::string::npos) << help.out;
  }
}

TEST(FpConfigCommandLine, MistakesAreOneLineAndExitTwo) {
  struct Case {
    std::vector<std::string> arguments;
    const char* err;
  };
  // The rows cover a missing and an unknown subcommand, a missing required option, one option that
  // needs another, two that exclude each other, a choice left open and a bad value.
  const Case cases[] = {
      {{},
       "fpconfig: a subcommand is required ('encode', 'decode', 'table', 'provision', 'vars', 'get', 'set' or "
       "'delete'); see 'fpconfig --help'\n"},
      {{"frobnicate"},
       "fpconfig: unknown subcommand 'frobnicate' (expected 'encode', 'decode', 'table', 'provision', "
       "'vars', 'get', 'set' or 'delete'); see 'fpconfig --help'\n"},
      {{"encode"}, "fpconfig: encode: --key is required; see 'fpconfig encode --help'\n"},
      {{"provision", "x.store", "--status", "1", "--locked"},
       "fpconfig: provision: --locked requires --key; see 'fpconfig provision --help'\n"},
      {{"provision", "x.store", "--status", "1", "--record", "00", "--key", "1"},
       "fpconfig: provision: --record excludes --key; see 'fpconfig provision --help'\n"},
      {{"provision", "x.store", "--status", "1"},
       "fpconfig: provision: give the record as --record HEX or as --key KEY [--locked ...]\n"},
      {{"encode", "--key", "0x12345678", "--encoding", "xor"},
       "fpconfig: --encoding: unknown encoding 'xor' (plain, permuted, or a number 0 to 255)\n"},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    ToolRun result = RunFpConfig(c.arguments);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

TEST(FpConfigCommandLine, EncodePrintsTheRecord) {
  ToolRun result = RunFpConfig({"encode", "--key", "0x12345678", "--locked"});
  EXPECT_EQ(result.exitStatus, 0);
  // The record prints as twelve hex digits, six bytes, and a newline. No --encoding is given, so a
  // change of the default encoding would show here.
  EXPECT_EQ(result.out, "87E2A4C00101\n");
}

}  // namespace
}  // namespace tessaloran::fpconfig_tests
