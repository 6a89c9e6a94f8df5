// The tool's command line: its usage text, the one-line errors for what it
// refuses, and the exit status the shell keeps for each. A refused command
// line raises no SMI and touches no variable.

#include <algorithm>
#include <fstream>
#include <sstream>

#include "ToolBench.h"

namespace tessaloran::tool_tests {
namespace {

// The directory comes from a macro the build defines, so the man page is read from the tool's
// sources and not from a copy beside the test binary.
const std::filesystem::path kToolSourceDirectory = TESSALORAN_TOOL_SOURCE_DIR;

// Asks for help alone and after a command. "lock -?" lacks its key and must still print the usage,
// so help has to take precedence over the check of the argument count.
TEST(ToolUsage, HelpOptionsPrintTheUsageAndRaiseNoSmi) {
  ToolBench bench;
  bench.Boot();
  for (const char* option : {"-?", "-h", "--help", "query -h", "lock -?"}) {
    SCOPED_TRACE(option);
    // Taken after Boot and anew for each option, so the difference below counts this run's
    // variable accesses and none made while booting or by an earlier option.
    VariableTraffic before = bench.platform.Store().Traffic();

    ApplicationRun run = bench.Run(option);

    EXPECT_EQ(Status{run.status}, Status{EFI_SUCCESS});
    EXPECT_EQ(run.errors, "");
    std::vector<std::string> lines = Lines(run.output);
    // Guards the fixed indexes below; with fewer lines, lines[2] would read past the end of the
    // vector.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "TessaloranSmiTool: calls the Tessaloran SMI functions and reads their variables.");
    EXPECT_EQ(lines[2], "Usage: TessaloranSmiTool [-c | --cpu N] COMMAND [ARGUMENTS]");
    // The two blanks in front and the one behind tie each entry to the start of a usage line. "
    // lock KEY " cannot be found inside "  unlock KEY ", so a missing lock line is not hidden by
    // the unlock line.
    for (const char* command : {"  query ", "  lock KEY ", "  unlock KEY ", "  secondary set|clear ", "  raw FN ",
                                "  record [--show-key] ", "  provision STATUS [KEY] "}) {
      EXPECT_NE(run.output.find(command), std::string::npos) << command;
    }
    // The options the command lines above do not describe, their help
    // lined up in one column.
    auto options = std::find(lines.begin(), lines.end(), "Options:");
    // Must stop the test when the heading is missing: options + 1 below would then step past the
    // end.
    ASSERT_NE(options, lines.end());
    // Compares the lines after "Options:" up to the next blank line, or to the end if there is
    // none. The whole block is compared, so an added, removed or reworded option fails here until
    // the expected text is updated with it.
    EXPECT_EQ(std::vector<std::string>(options + 1, std::find(options, lines.end(), "")),
              (std::vector<std::string>{"  -c        call through the MM communication buffer rather than by the",
                                        "            dispatcher's register convention (software SMI on the APM port)",
                                        "  --cpu N   raise the SMI from processor N (register convention; processor",
                                        "            numbers as EFI_MP_SERVICES_PROTOCOL counts them, 0 the BSP)",
                                        "  -h        this text (for -? the shell shows TessaloranSmiTool.man)"}));
    // UefiLib prints at most 320 characters a call: no usage line is cut.
    for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
    // The register half of the check that help raises no SMI; the traffic comparison after it
    // shows that help reads and writes no variable either.
    EXPECT_EQ(bench.platform.Cpus().Registers(0), kUntouchedRegisters);
    EXPECT_EQ(bench.platform.Store().Traffic() - before, (VariableTraffic{0, 0}));
  }
}

// The UEFI Shell answers "TessaloranSmiTool -?" from the .man file beside
// the image (it runs "help TessaloranSmiTool"), not from the tool: the two
// texts must name the same commands and options.
TEST(ToolUsage, TheManPageNamesEveryCommandAndOptionOfTheUsage) {
  // Compares the page with lists written out here and not with the tool's output. A new command or
  // option therefore has to be added to the usage, to the page and to the lists in this file.
  std::ifstream file(kToolSourceDirectory / "TessaloranSmiTool.man");
  // Without this stop, a missing file would read as an empty page and each search below would fail
  // with a message that hides the cause.
  ASSERT_TRUE(file) << "no TessaloranSmiTool.man";
  std::stringstream page;
  page << file.rdbuf();
  // Shell man pages keep CRLF line ends.
  std::string man = page.str();
  // Dropping the CRs lets the synopsis strings below end in a plain "\n" and match whether the
  // page was checked out with CRLF or LF line ends.
  man.erase(std::remove(man.begin(), man.end(), '\r'), man.end());
  // rfind with position 0 can match only at the very start, so this asks whether the page begins
  // with the title line; find would accept it further down as well.
  EXPECT_EQ(man.rfind(".TH TessaloranSmiTool 0 ", 0), 0u);
  for (const char* section : {".SH NAME", ".SH SYNOPSIS", ".SH OPTIONS", ".SH DESCRIPTION", ".SH RETURNVALUES"}) {
    EXPECT_NE(man.find(section), std::string::npos) << section;
  }
  // The newline at the end of each string is part of the check: "query\n" does not match if the
  // page gives query an argument, and a synopsis that gains an option fails until it is updated
  // here.
  for (const char* synopsis :
       {"TessaloranSmiTool [-c | --cpu N] query\n", "TessaloranSmiTool [-c | --cpu N] lock KEY\n",
        "TessaloranSmiTool [-c | --cpu N] unlock KEY\n", "TessaloranSmiTool [-c | --cpu N] secondary set|clear\n",
        "TessaloranSmiTool [-c | --cpu N] raw FN [ARG [RESULT]]\n", "TessaloranSmiTool record [--show-key]\n",
        "TessaloranSmiTool provision STATUS [KEY] [--encoding E] [--secondary] [--force]\n"}) {
    EXPECT_NE(man.find(synopsis), std::string::npos) << synopsis;
  }
  // The blanks around each option make the search find its entry in the option list and not its
  // mention in a synopsis. In "[-c | --cpu N]" only one blank stands before --cpu and a bracket
  // before -c, so neither matches there.
  for (const char* option :
       {"  -c ", "  --cpu N ", "  --show-key ", "  --encoding E ", "  --secondary ", "  --force ", "  -h "}) {
    EXPECT_NE(man.find(option), std::string::npos) << option;
  }
}

// A command line the tool must refuse, with the full text of its error but without the final
// newline, which the test adds. `name` becomes the end of the test's name, so it must be unique in
// the table and made of letters, digits and underscores.
struct RefusedLine {
  const char* name;
  const char* commandLine;
  const char* error;  // the one line on standard error
};

// Lets a failing case print the command line that was run instead of the bytes of the row's three
// pointers.
void PrintTo(const RefusedLine& row, std::ostream* out) { *out << row.commandLine; }

class RefusedCommandLine : public testing::TestWithParam<RefusedLine> {};

// Shows that a refused line has no effect at all: nothing on standard output, exactly one error
// line, untouched registers, no variable access and the same record. The platform boots with two
// processors, so rows with "--cpu 1" name one that exists and their refusal cannot come from a
// missing processor.
TEST_P(RefusedCommandLine, PrintsOneErrorLineAndExitsWithInvalidParameter) {
  const RefusedLine& row = GetParam();
  ToolBench bench;
  bench.Boot(kLockedRecord, 2);
  // Taken after Boot, so that accesses made while booting do not count against the tool.
  VariableTraffic before = bench.platform.Store().Traffic();

  ApplicationRun run = bench.Run(row.commandLine);

  EXPECT_EQ(Status{run.status}, Status{EFI_INVALID_PARAMETER});
  EXPECT_EQ(run.output, "");
  // Compares the whole error output, so a second message, or the usage text printed after the
  // error, fails the test as much as a wrong wording.
  EXPECT_EQ(run.errors, std::string(row.error) + "\n");
  // Both processors are checked, because a line naming --cpu 1 would leave its traces in the
  // registers of the second one and not in those of the BSP.
  for (size_t cpu = 0; cpu < 2; ++cpu) EXPECT_EQ(bench.platform.Cpus().Registers(cpu), kUntouchedRegisters);
  EXPECT_EQ(bench.platform.Store().Traffic() - before, (VariableTraffic{0, 0}));
  // The record starts locked, so a line such as "unlock 1 2" is aimed at a state that an accepted
  // unlock could change.
  EXPECT_EQ(bench.platform.Record()->data, kLockedRecord);
}

// A row should break one rule, so that its message does not depend on which check runs first.
// "lock 1 --force" uses the key 1, which reads the same in decimal and hex, so only the option is
// wrong; a key of 10 would also lack its radix, meaning 10 or 16. Range rows sit just past a
// limit: 4294967296 is 0xFFFFFFFF + 1, and 256 and 0x100 are both 0xFF + 1. In "--cpu -c query"
// the word -c is taken as the number, so the complaint is about the number and not about combining
// the two routes.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, RefusedCommandLine,
    testing::Values(
        RefusedLine{"NoCommand", "", "TessaloranSmiTool: no command (-h lists the commands)"},
        RefusedLine{"OnlyOptions", "-c", "TessaloranSmiTool: no command (-h lists the commands)"},
        RefusedLine{"UnknownCommand", "status", "TessaloranSmiTool: unknown command 'status' (-h lists the commands)"},
        RefusedLine{"CommandInCapitals", "QUERY", "TessaloranSmiTool: unknown command 'QUERY' (-h lists the commands)"},
        RefusedLine{"UnknownOption", "-x query", "TessaloranSmiTool: unknown option '-x' (-h lists the options)"},
        RefusedLine{"NegativeNumberReadsAsAnOption", "lock -5",
                    "TessaloranSmiTool: unknown option '-5' (-h lists the options)"},
        RefusedLine{"MissingKey", "lock", "TessaloranSmiTool: lock takes 1 argument, not 0 (-h shows them)"},
        RefusedLine{"KeyTwice", "unlock 1 2", "TessaloranSmiTool: unlock takes 1 argument, not 2 (-h shows them)"},
        RefusedLine{"QueryWithAnArgument", "query 1",
                    "TessaloranSmiTool: query takes no argument, not 1 (-h shows them)"},
        RefusedLine{"RawWithoutFunction", "raw",
                    "TessaloranSmiTool: raw takes 1 to 3 arguments, not 0 (-h shows them)"},
        RefusedLine{"MoreWordsThanAnyCommandTakes", "raw 0x88 1 2 3", "TessaloranSmiTool: too many arguments at '3'"},
        RefusedLine{"KeyOver32Bits", "unlock 0x1FFFFFFFF",
                    "TessaloranSmiTool: KEY '0x1FFFFFFFF' is not a number from 0 to 0xFFFFFFFF"},
        RefusedLine{"KeyWithTrailingText", "lock 12a",
                    "TessaloranSmiTool: KEY '12a' is not a number from 0 to 0xFFFFFFFF"},
        RefusedLine{"HexPrefixWithoutDigits", "lock 0x",
                    "TessaloranSmiTool: KEY '0x' is not a number from 0 to 0xFFFFFFFF"},
        RefusedLine{"DecimalOver32Bits", "lock 4294967296",
                    "TessaloranSmiTool: KEY '4294967296' is not a number from 0 to 0xFFFFFFFF"},
        // A key or Argument that reads differently in decimal and in hex is
        // not guessed at: the key is never shown back.
        RefusedLine{"KeyWithoutRadix", "lock 12345678",
                    "TessaloranSmiTool: KEY '12345678' has no radix: write it in hexadecimal after 0x (0x12345678; the "
                    "decimal 12345678 is 0x00BC614E)"},
        RefusedLine{"ProvisionKeyWithoutRadix", "provision 1 10",
                    "TessaloranSmiTool: KEY '10' has no radix: write it in hexadecimal after 0x (0x10; the decimal 10 "
                    "is 0x0000000A)"},
        RefusedLine{"ArgumentWithoutRadix", "raw 0x85 305419896",
                    "TessaloranSmiTool: ARG '305419896' has no radix: write it in hexadecimal after 0x (0x305419896; "
                    "the decimal 305419896 is 0x12345678)"},
        RefusedLine{"FunctionOver64Bits", "raw 0x10000000000000000",
                    "TessaloranSmiTool: FN '0x10000000000000000' is not a number from 0 to 0xFFFFFFFFFFFFFFFF"},
        RefusedLine{"ResultOver32Bits", "raw 0x88 0 0x100000000",
                    "TessaloranSmiTool: RESULT '0x100000000' is not a number from 0 to 0xFFFFFFFF"},
        RefusedLine{"SecondaryOfNeitherSetNorClear", "secondary toggle",
                    "TessaloranSmiTool: secondary: 'toggle' is neither set nor clear"},
        RefusedLine{"StatusOver8Bits", "provision 256",
                    "TessaloranSmiTool: STATUS '256' is not a number from 0 to 0xFF"},
        // Options are whole words, matched exactly, wherever they stand.
        RefusedLine{"OptionCutShort", "--cp 1 query",
                    "TessaloranSmiTool: unknown option '--cp' (-h lists the options)"},
        RefusedLine{"OptionInCapitals", "query --CPU 1",
                    "TessaloranSmiTool: unknown option '--CPU' (-h lists the options)"},
        RefusedLine{"OptionWithItsValueAttached", "--cpu=1 query",
                    "TessaloranSmiTool: unknown option '--cpu=1' (-h lists the options)"},
        RefusedLine{"LoneDash", "query -", "TessaloranSmiTool: unknown option '-' (-h lists the options)"},
        RefusedLine{"HelpDoesNotHideABadOption", "-h --bogus",
                    "TessaloranSmiTool: unknown option '--bogus' (-h lists the options)"},
        // An option's value: the next word, whatever it looks like, read as a
        // number in the option's own range.
        RefusedLine{"CpuWithoutNumber", "query --cpu", "TessaloranSmiTool: --cpu needs a number"},
        RefusedLine{"EncodingWithoutNumber", "provision 1 --encoding", "TessaloranSmiTool: --encoding needs a number"},
        RefusedLine{"CpuNotANumber", "--cpu one query",
                    "TessaloranSmiTool: --cpu 'one' is not a number from 0 to 0xFFFFFFFFFFFFFFFF"},
        RefusedLine{"CpuValueThatLooksLikeAnOption", "--cpu -c query",
                    "TessaloranSmiTool: --cpu '-c' is not a number from 0 to 0xFFFFFFFFFFFFFFFF"},
        RefusedLine{"CpuOver64Bits", "--cpu 0x10000000000000000 query",
                    "TessaloranSmiTool: --cpu '0x10000000000000000' is not a number from 0 to 0xFFFFFFFFFFFFFFFF"},
        RefusedLine{"EncodingOver8Bits", "provision 1 --encoding 0x100",
                    "TessaloranSmiTool: --encoding '0x100' is not a number from 0 to 0xFF"},
        RefusedLine{"CommunicationFromAnAp", "-c --cpu 1 query",
                    "TessaloranSmiTool: -c and --cpu exclude each other (--cpu raises the SMI by registers)"},
        RefusedLine{"CpuThenCommunication", "--cpu 1 -c query",
                    "TessaloranSmiTool: -c and --cpu exclude each other (--cpu raises the SMI by registers)"},
        // Each option with a command it does not belong to.
        RefusedLine{"RouteForRecord", "-c record",
                    "TessaloranSmiTool: record does not take the options given (-h shows them)"},
        RefusedLine{"CpuForProvision", "--cpu 0 provision 1",
                    "TessaloranSmiTool: provision does not take the options given (-h shows them)"},
        RefusedLine{"EncodingForLock", "lock 1 --encoding 1",
                    "TessaloranSmiTool: lock does not take the options given (-h shows them)"},
        RefusedLine{"SecondaryForQuery", "query --secondary",
                    "TessaloranSmiTool: query does not take the options given (-h shows them)"},
        RefusedLine{"ProvisionOptionForLock", "lock 1 --force",
                    "TessaloranSmiTool: lock does not take the options given (-h shows them)"},
        RefusedLine{"ShowKeyForQuery", "query --show-key",
                    "TessaloranSmiTool: query does not take the options given (-h shows them)"},
        RefusedLine{"ShowKeyForProvision", "provision 1 --show-key",
                    "TessaloranSmiTool: provision does not take the options given (-h shows them)"}),
    [](const testing::TestParamInfo<RefusedLine>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaloran::tool_tests
