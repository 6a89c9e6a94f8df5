// The built fpconfig as a user runs it: help on the tool and on every
// subcommand, and command-line mistakes as one line with exit status 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>

namespace tessaloran::fpconfig_tests {
namespace {

struct Result {
  int status = -1;
  std::string output;  // standard output and standard error together
};

// The arguments are fixed strings of this file, quoted for the shell.
Result RunFpConfig(const std::string& arguments) {
  std::string command = std::string("'") + TESSALORAN_FPCONFIG_PATH + "' " + arguments + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  Result result;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) result.output.append(buffer, n);
  int status = pclose(pipe.release());
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(FpConfigCommandLine, HelpOnTheToolAndEverySubcommandHasAnExample) {
  for (const char* subcommand : {"", "encode", "decode", "table", "provision", "vars", "get", "set", "delete"}) {
    SCOPED_TRACE(subcommand);
    Result help = RunFpConfig(std::string(subcommand) + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Example:\n"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find(std::string("fpconfig ") + subcommand), std::string::npos) << help.output;
  }
}

TEST(FpConfigCommandLine, MistakesAreOneLineAndExitTwo) {
  struct Case {
    const char* arguments;
    const char* output;
  };
  const Case cases[] = {
      {"",
       "fpconfig: a subcommand is required ('encode', 'decode', 'table', 'provision', 'vars', 'get', 'set' or "
       "'delete'); see 'fpconfig --help'\n"},
      {"frobnicate",
       "fpconfig: unknown subcommand 'frobnicate' (expected 'encode', 'decode', 'table', 'provision', "
       "'vars', 'get', 'set' or 'delete'); see 'fpconfig --help'\n"},
      {"encode", "fpconfig: encode: --key is required; see 'fpconfig encode --help'\n"},
      {"provision x.store --status 1 --locked",
       "fpconfig: provision: --locked requires --key; see 'fpconfig provision --help'\n"},
      {"provision x.store --status 1 --record 00 --key 1",
       "fpconfig: provision: --record excludes --key; see 'fpconfig provision --help'\n"},
      {"provision x.store --status 1",
       "fpconfig: provision: give the record as --record HEX or as --key KEY [--locked ...]\n"},
      {"encode --key 0x12345678 --encoding xor",
       "fpconfig: --encoding: unknown encoding 'xor' (plain, permuted, or a number 0 to 255)\n"},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    Result result = RunFpConfig(c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.output, c.output);
  }
}

TEST(FpConfigCommandLine, EncodePrintsTheRecord) {
  Result result = RunFpConfig("encode --key 0x12345678 --locked");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "87E2A4C00101\n");
}

}  // namespace
}  // namespace tessaloran::fpconfig_tests
