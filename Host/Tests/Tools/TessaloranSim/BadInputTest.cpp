// Every kind of bad input stops the run with one diagnostic naming the file
// and line, exit status 2, the output of the lines before it, and the store
// file exactly as it was.
#include <gtest/gtest.h>

#include <cctype>
#include <iterator>

#include "ScratchDirectory.h"
#include "SimulatorProcess.h"

namespace tessaloran::sim_tests {
namespace {

using test_support::Lines;
using test_support::ReadFile;
using test_support::ScratchDirectory;

// A store written the way a person might: comments, blank lines, lower-case
// GUID and hex, decimal attributes. Any rewrite would normalise it, so an
// unchanged file shows that nothing was written.
const std::string kStoreText =
    "# hand-written platform\n"
    "\n"
    "OrvaneSecurityStatus 6ffda036-d369-48d9-99a7-4bd7c3102d2c 7 01\n"
    "OrvaneTessaloranFpConfig 89efe6de-9cf2-4b7f-8f0b-aebba5a25b26 0x7 0000000000ab   # Encoding 0xAB\n";

// What show state prints before a boot line has run. It is the same with kStoreText loaded and
// with no store at all, so the tests use it as a mark that the lines before the bad one were
// carried out.
const std::string kStateLine = "state enabled=0 lock=0 secondary=0 key=0x00000000";
// The record of kStoreText as the simulator prints it: 0000000000ab comes back in upper case and
// 0x7 is padded to eight digits.
const std::string kRecordLine = "record 0000000000AB attrs=0x00000007";

// One scenario that must fail. The kind also becomes the test's name, so two kinds must still
// differ once their spaces and punctuation have turned into underscores.
struct BadScenario {
  const char* kind;
  std::string scenario;
  size_t line;                   // the line the diagnostic names
  const char* message;           // a part of the message that says what is wrong
  std::vector<std::string> out;  // what the lines before it printed
};

// GoogleTest would print the rows as raw bytes, padding included.
void PrintTo(const BadScenario& row, std::ostream* out) { *out << row.kind; }

std::vector<BadScenario> BadScenarios() {
  return {
      {"unknown command", "show state\nfrobnicate 1\n", 2, "unknown command 'frobnicate'", {kStateLine}},
      {"comments and blank lines count",
       "# comment\n\nshow record   # trailing\nboot now\n",
       4,
       "unexpected argument 'now'",
       {kRecordLine}},
      {"show without what", "show\n", 1, "missing", {}},
      {"show of something unknown", "show keys\n", 1, "'record', 'state', 'traffic' or 'vars'", {}},
      // Upstream's store never holds a variable of attributes 0, nor the
      // append bit, which SetVariable strips.
      {"record of attributes 0", "show state\nrecord 000000000001 attrs=0\n", 2, "attributes 0", {kStateLine}},
      {"record with the append bit", "record 000000000001 attrs=0x47\n", 1, "append-write attribute", {}},
      {"exit-boot-services with an argument", "exit-boot-services now\n", 1, "unexpected argument 'now'", {}},
      {"show with extra argument", "show state now\n", 1, "unexpected argument 'now'", {}},
      {"smi without function", "show state\nsmi\n", 2, "function number", {kStateLine}},
      {"smi with four arguments", "smi 0x85 1 2 3\n", 1, "unexpected argument '3'", {}},
      // The Argument of 0x85 and 0x87 is a key: one that reads differently
      // in decimal and in hex is not guessed at.
      {"smi argument without a radix",
       "smi 0x85 12345678\n",
       1,
       "'12345678' has no radix: write it in hex after 0x (0x12345678; the decimal 12345678 is 0x00BC614E)",
       {}},
      {"status without bytes", "status\n", 1, "missing", {}},
      {"status with two byte strings", "status 01 02\n", 1, "unexpected argument '02'", {}},
      {"record missing with attributes", "record missing attrs=7\n", 1, "unexpected argument 'attrs=7'", {}},
      {"record with argument after attributes", "record 00 attrs=7 x\n", 1, "unexpected argument 'x'", {}},
      {"record with attributes twice", "record 00 attrs=7 attrs=7\n", 1, "unexpected argument 'attrs=7'", {}},
      {"fail without operation", "fail\n", 1, "'get' or 'set'", {}},
      {"fail of unknown operation", "fail put\n", 1, "'get' or 'set'", {}},
      {"fail with after but no count", "fail get 1 after\n", 1, "after", {}},
      {"fail with two counts", "fail get 1 2\n", 1, "unexpected argument '2'", {}},
      {"hex number with bad digit", "smi 0xZZ\n", 1, "bad number '0xZZ'", {}},
      {"hex prefix without digits", "smi 0x\n", 1, "bad number '0x'", {}},
      {"negative number", "smi -1\n", 1, "bad number '-1'", {}},
      {"decimal with hex digit", "smi 12a\n", 1, "bad number '12a'", {}},
      {"count not a number", "fail get x\n", 1, "bad number 'x'", {}},
      {"empty attributes", "record 00 attrs=\n", 1, "bad number ''", {}},
      {"argument over 32 bits", "smi 0x85 0x100000000\n", 1, "out of range", {}},
      {"result over 32 bits, decimal", "smi 0x85 0 4294967296\n", 1, "out of range", {}},
      {"function over 64 bits", "smi 0x10000000000000000\n", 1, "out of range", {}},
      {"function over 64 bits, decimal", "smi 18446744073709551616\n", 1, "out of range", {}},
      {"count over 32 bits", "fail set 0x100000000\n", 1, "out of range", {}},
      {"after over 32 bits", "fail get after 4294967296\n", 1, "out of range", {}},
      {"attributes over 32 bits", "record 00 attrs=0x100000000\n", 1, "out of range", {}},
      {"bad hex in status", "status 0G\n", 1, "bad hex", {}},
      {"bad hex in record", "show state\nshow record\nrecord 00zz\n", 3, "bad hex", {kStateLine, kRecordLine}},
      {"hex prefix in byte string", "record 0x0001\n", 1, "bad hex", {}},
      {"odd hex in status", "status 012\n", 1, "odd number of hex digits", {}},
      {"odd hex in record", "record 00000000000\n", 1, "odd number of hex digits", {}},
      {"byte string over 4096 bytes", "record " + std::string(size_t{2} * 4097, '0') + "\n", 1, "over 4096", {}},
      {"no CPUs", "cpus 0\n", 1, "1 to 64", {}},
      {"more CPUs than a board has", "cpus 65\n", 1, "out of range", {}},
      {"calling CPU the platform lacks", "show state\ncpus 2\ncpu 2\n", 3, "CPU 2 is not there", {kStateLine}},
      {"comm without function", "comm\n", 1, "function number", {}},
      {"comm in unknown memory", "comm 0x88 in attic\n", 1, "'region', 'runtime' or 'boot'", {}},
      {"comm with in but no memory", "comm 0x88 0 0 in\n", 1, "missing", {}},
      {"comm with four numbers", "comm 0x88 1 2 3\n", 1, "'in'", {}},
      {"swdispatch without setting", "swdispatch\n", 1, "'on' or 'off'", {}},
      {"swdispatch of unknown setting", "swdispatch maybe\n", 1, "'on' or 'off'", {}},
      {"tool with the shell's help option", "show state\ntool lock -?\n", 2, "answers '-?' itself", {kStateLine}},
      {"line over 65536 characters, comment included",
       "show state\nshow record # " + std::string(65536, 'x') + "\n",
       2,
       "line longer than 65536 characters",
       {kStateLine}},
      {"line over 65536 characters without a newline",
       "show state\n" + std::string(1 << 20, ' '),
       2,
       "line longer than 65536 characters",
       {kStateLine}},
      // The run changes both variables before it fails: the store file must
      // still not be written.
      {"error after the store changed",
       "status 00\nrecord missing\nboot\nsmi 0x85 1\nshow record\nbogus\n",
       6,
       "unknown command 'bogus'",
       {"boot -> EFI_SUCCESS registered=0x85,0x87,0x88,0x8D,0x8E get=2 set=0",
        "smi 0x85 arg=0x00000001 result=0x00000000 -> EFI_SUCCESS result=0x80000000 get=0 set=0", "record missing"}},
  };
}

class BadScenarioTest : public testing::TestWithParam<BadScenario> {};

// Runs one row with a store and a scenario file in a fresh directory, then checks the four
// promises in turn: exit status, a single diagnostic, the output up to the bad line, and an
// unchanged directory.
TEST_P(BadScenarioTest, StopsWithOneDiagnosticAndLeavesTheStoreUntouched) {
  const BadScenario& bad = GetParam();
  ScratchDirectory directory;
  std::filesystem::path store = directory.Write("platform.store", kStoreText);
  std::filesystem::path scenario = directory.Write("bad.scenario", bad.scenario);

  SimulatorRun run = RunSimulator({"run", "--store", store.string(), scenario.string()});

  EXPECT_EQ(run.exitStatus, 2);
  std::vector<std::string> err = Lines(run.err);
  // This has to be an ASSERT: the checks below index err[0], which does not exist when nothing was
  // printed.
  ASSERT_EQ(err.size(), 1u) << run.err;
  // For the second row this gives the program name, the scenario's path and then :4: with a space.
  // The path is the scenario's and not the store's, although both files are on the command line.
  std::string place = "tessaloran-sim: " + scenario.string() + ":" + std::to_string(bad.line) + ": ";
  EXPECT_EQ(err[0].substr(0, place.size()), place);
  // The search starts after the place, so that a short fragment such as 'in' or missing cannot be
  // found by chance in the path of the scratch directory.
  EXPECT_NE(err[0].find(bad.message, place.size()), std::string::npos) << err[0];
  // The whole list is compared, so both a lost earlier line and output from the bad line or a
  // later one fail the test.
  EXPECT_EQ(Lines(run.out), bad.out);
  // A byte-for-byte comparison, so even a rewrite that kept the same variables would be noticed by
  // its changed spelling.
  EXPECT_EQ(ReadFile(store), kStoreText);
  // The store and the scenario are the two entries the test itself wrote; a third would come from
  // the simulator. The empty braces stand for the end iterator.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.Path()), {}), 2)
      << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(EveryKind, BadScenarioTest, testing::ValuesIn(BadScenarios()),
                         [](const testing::TestParamInfo<BadScenario>& info) {
                           // GoogleTest wants parameter names made of letters, digits and
                           // underscores, so each other character is replaced: "no CPUs" becomes
                           // no_CPUs.
                           std::string name;
                           for (char c : std::string(info.param.kind)) name += std::isalnum(c) ? c : '_';
                           return name;
                         });

TEST(BadScenario, StandardInputIsNamedInTheDiagnostic) {
  SimulatorRun run = RunSimulator({"run", "-"}, "show state\n\nsmi 0x85 1 2 3\n");

  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.err, "tessaloran-sim: <stdin>:3: unexpected argument '3' to 'smi'\n");
  EXPECT_EQ(Lines(run.out), std::vector<std::string>{kStateLine});
}

// What a scenario line holds is shown escaped in the diagnostic: a NUL does
// not cut the message short, an escape sequence does not reach the
// terminal.
TEST(BadScenario, TheLineIsShownEscapedAndWhole) {
  // The length is given because a string built from the literal alone would end at the NUL. The 18
  // characters are frob, NUL, bar, ESC, [2J, a space, tail and the newline; a change to the text
  // needs a new count.
  SimulatorRun run = RunSimulator({"run", "-"}, std::string("frob\0bar\x1B[2J tail\n", 18));

  EXPECT_EQ(run.exitStatus, 2);
  // The doubled backslashes stand for one printed backslash, so each control byte appears as four
  // visible characters. The name ends at the space, which is why tail is not quoted.
  EXPECT_EQ(run.err, "tessaloran-sim: <stdin>:1: unknown command 'frob\\x00bar\\x1B[2J'\n");
}

// The failure concerns the file as a whole, so the diagnostic has no line number and gives the
// system's reason instead. The store named on the same command line must stay as it was.
TEST(BadScenario, UnreadableScenarioFileIsNamedWithTheReason) {
  ScratchDirectory directory;
  std::filesystem::path store = directory.Write("platform.store", kStoreText);
  struct Case {
    std::filesystem::path scenario;
    std::string reason;
  };
  // The two paths fail in different ways: the first does not exist, while on Linux a directory can
  // be opened for reading and refuses the read itself.
  for (const Case& unreadable : {Case{directory.Path() / "no-such.scenario", "No such file or directory"},
                                 Case{directory.Path(), "Is a directory"}}) {
    SCOPED_TRACE(unreadable.scenario);
    SimulatorRun run = RunSimulator({"run", "--store", store.string(), unreadable.scenario.string()});

    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err,
              "tessaloran-sim: " + unreadable.scenario.string() + ": cannot read: " + unreadable.reason + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile(store), kStoreText);
  }
}

// One store file that must be refused. Unlike BadScenario it has no expected output, because a bad
// store stops the simulator before a scenario line has run.
struct BadStore {
  const char* kind;
  std::string text;
  size_t line;
  const char* message;
};

void PrintTo(const BadStore& row, std::ostream* out) { *out << row.kind; }

std::vector<BadStore> BadStores() {
  const std::string good = "OrvaneSecurityStatus 6FFDA036-D369-48D9-99A7-4BD7C3102D2C 0x00000007 01\n";
  // The spaces at both ends are part of the value; they separate the GUID from the name before it
  // and the attributes after it when the rows are joined.
  const std::string guid = " 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26 ";
  return {
      {"three fields", good + "OrvaneTessaloranFpConfig" + guid + "0x7\n", 2, "NAME GUID ATTRS HEX"},
      {"five fields", "# c\n" + good + "OrvaneTessaloranFpConfig" + guid + "0x7 00 00\n", 3, "NAME GUID ATTRS HEX"},
      {"guid with a bad digit", "Name 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B2G 0x7 00\n", 1, "bad GUID"},
      {"guid in braces", "Name {89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26} 0x7 00\n", 1, "bad GUID"},
      {"guid without dashes", "Name 89EFE6DE9CF24B7F8F0BAEBBA5A25B26 0x7 00\n", 1, "bad GUID"},
      {"attributes not a number", "Name" + guid + "rw 00\n", 1, "bad number 'rw'"},
      {"attributes over 32 bits", "Name" + guid + "0x100000000 00\n", 1, "out of range"},
      {"odd hex", "\n\nName" + guid + "0x7 000\n", 3, "odd number of hex digits"},
      {"bad hex", "Name" + guid + "0x7 0x00\n", 1, "bad hex"},
      {"repeated variable", good + good, 2, "repeated"},
      {"variable of attributes 0", good + "OrvaneTessaloranFpConfig" + guid + "0 000000000001\n", 2, "attributes 0"},
      {"variable with the append bit", "Name" + guid + "0x47 00\n", 1, "append-write attribute"},
      {"name outside printable ASCII", "Na\xC3\xA9me" + guid + "0x7 00\n", 1, "bad variable name"},
  };
}

class BadStoreTest : public testing::TestWithParam<BadStore> {};

// The scenario is a valid one that would print a line if it ran. Empty output therefore shows that
// the whole store is checked before the first command, even when its bad line comes after good
// ones.
TEST_P(BadStoreTest, StopsBeforeTheRunAndLeavesTheFileUntouched) {
  const BadStore& bad = GetParam();
  ScratchDirectory directory;
  std::filesystem::path store = directory.Write("platform.store", bad.text);

  SimulatorRun run = RunSimulator({"run", "--store", store.string(), "-"}, "show state\n");

  EXPECT_EQ(run.exitStatus, 2);
  std::vector<std::string> err = Lines(run.err);
  ASSERT_EQ(err.size(), 1u) << run.err;
  // The same form as for a bad scenario, but with the store's path, so that the user is sent to
  // the right file.
  std::string place = "tessaloran-sim: " + store.string() + ":" + std::to_string(bad.line) + ": ";
  EXPECT_EQ(err[0].substr(0, place.size()), place);
  // As above, the path is left out of the search so that it cannot supply the fragment.
  EXPECT_NE(err[0].find(bad.message, place.size()), std::string::npos) << err[0];
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadFile(store), bad.text);
}

// The prefix may be the same as for the scenarios because the fixture's name is part of the full
// test name. Kinds such as "bad hex" may also occur in both tables, but not twice in one.
INSTANTIATE_TEST_SUITE_P(EveryKind, BadStoreTest, testing::ValuesIn(BadStores()),
                         [](const testing::TestParamInfo<BadStore>& info) {
                           std::string name;
                           for (char c : std::string(info.param.kind)) name += std::isalnum(c) ? c : '_';
                           return name;
                         });

// The store cannot be read at all, so the message carries no line number, and the valid scenario
// on standard input must not print its state line.
TEST(BadStore, StoreThatIsADirectoryCannotBeRead) {
  ScratchDirectory directory;

  SimulatorRun run = RunSimulator({"run", "--store", directory.Path().string(), "-"}, "show state\n");

  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.err, "tessaloran-sim: " + directory.Path().string() + ": cannot read: Is a directory\n");
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace tessaloran::sim_tests
