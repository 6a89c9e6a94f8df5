// The store file carries the platform's variables from one run to the next:
// what a run leaves in the store is what the next run starts from.
#include <gtest/gtest.h>

#include <iterator>

#include "ScratchDirectory.h"
#include "SimulatorProcess.h"

namespace tessaloran::sim_tests {
namespace {

using test_support::Lines;
using test_support::ReadFile;
using test_support::ScratchDirectory;

// Name and GUID together pick out the driver's record, since another GUID can carry the same name;
// store lines are matched with both.
const std::string kRecordName = "OrvaneTessaloranFpConfig";
const std::string kRecordGuid = "89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26";

// The trailing "-" makes the simulator read the scenario from standard input, so the store is the
// one file a test has to set up. The exit status is not checked here; a caller that depends on the
// run asserts it.
SimulatorRun RunWithStore(const std::filesystem::path& store, const std::string& scenario) {
  return RunSimulator({"run", "--store", store.string(), "-"}, scenario);
}

// Matches a whole line, not a substring, so a changed digit case, attribute width or trailing
// comment counts as absent. Line order is not checked.
bool HasLine(const std::string& text, const std::string& line) {
  std::vector<std::string> lines = Lines(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(StoreFile, RecordChangedByTheDriverIsSeenByTheNextRun) {
  ScratchDirectory directory;
  // The store does not exist yet: an absent file is an empty platform, and the run creates it.
  std::filesystem::path store = directory.Path() / "platform.store";

  SimulatorRun first = RunWithStore(store, "status 01\nrecord 000000000001\nboot\nsmi 0x85 0x12345678\n");
  ASSERT_EQ(first.exitStatus, 0) << first.err;

  // The driver stored key 0x12345678 permuted, with the lock bit set.
  std::string written = ReadFile(store);
  // Against the record set in the scenario, 000000000001, the first four bytes now hold the key
  // and the fifth went from 00 to 01, the lock bit. The sixth was 01 already and is kept.
  EXPECT_TRUE(HasLine(written, kRecordName + " " + kRecordGuid + " 0x00000007 87E2A4C00101")) << written;
  // Counts the directory's entries, `{}` being the end iterator; the store itself is the one
  // expected.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.Path()), {}), 1)
      << "a temporary file was left behind";

  // No status or record line here: enabled=1 and the key in the state can come from the store
  // alone.
  SimulatorRun second = RunWithStore(store, "show record\nboot\nshow state\nsmi 0x87 0x12345678\n");
  ASSERT_EQ(second.exitStatus, 0) << second.err;
  EXPECT_EQ(Lines(second.out),
            (std::vector<std::string>{
                "record 87E2A4C00101 attrs=0x00000007",
                "boot -> EFI_SUCCESS registered=0x85,0x87,0x88,0x8D,0x8E get=2 set=0",
                "state enabled=1 lock=1 secondary=0 key=0x12345678",
                "smi 0x87 arg=0x12345678 result=0x00000000 -> EFI_SUCCESS result=0x00000000 get=2 set=1",
            }));
  // Releasing with the matching key zeroes the key bytes and the lock bit, which brings back
  // exactly the record the first run began with.
  EXPECT_TRUE(HasLine(ReadFile(store), kRecordName + " " + kRecordGuid + " 0x00000007 000000000001"));
}

TEST(StoreFile, KeepsVariablesOfEveryNameAndGuid) {
  ScratchDirectory directory;
  // The record's name under another GUID, and an unrelated variable: neither
  // is the driver's, and both outlive the run.
  std::filesystem::path store =
      directory.Write("platform.store",
                      "OrvaneTessaloranFpConfig 01234567-89ab-cdef-0123-456789abcdef 3 cafe\n"
                      "PlatformLang 8BE4DF61-93CA-11D2-AA0D-00E098032B8C 0x00000007 656E00\n");

  // A five-byte record this time. SMI 0x8D turns its last byte from 00 into 02 and the record
  // keeps its length.
  SimulatorRun run = RunWithStore(store, "status 01\nrecord 0000000000\nboot\nsmi 0x8D\n");
  ASSERT_EQ(run.exitStatus, 0) << run.err;

  // Lines of variables the run did not change stay as the user wrote them.
  std::string written = ReadFile(store);
  // Lower-case digits and the bare attribute 3 would not survive reformatting, so this match shows
  // the line was carried over as text. Lines the run adds use upper case and eight attribute
  // digits, as the two checks below show.
  EXPECT_TRUE(HasLine(written, "OrvaneTessaloranFpConfig 01234567-89ab-cdef-0123-456789abcdef 3 cafe")) << written;
  EXPECT_TRUE(HasLine(written, "PlatformLang 8BE4DF61-93CA-11D2-AA0D-00E098032B8C 0x00000007 656E00")) << written;
  EXPECT_TRUE(HasLine(written, "OrvaneSecurityStatus 6FFDA036-D369-48D9-99A7-4BD7C3102D2C 0x00000007 01")) << written;
  EXPECT_TRUE(HasLine(written, kRecordName + " " + kRecordGuid + " 0x00000007 0000000002")) << written;
}

TEST(StoreFile, VariableDeletedInARunIsGoneFromTheStore) {
  ScratchDirectory directory;
  std::filesystem::path store = directory.Path() / "platform.store";
  ASSERT_EQ(RunWithStore(store, "status 01\nrecord 000000000000\n").exitStatus, 0);

  // The deletion needs a run of its own, so that it acts on a variable loaded from the file and
  // not on one just set.
  ASSERT_EQ(RunWithStore(store, "status missing\n").exitStatus, 0);

  SimulatorRun next = RunWithStore(store, "show record\nboot\n");
  // The record is still there, so the deletion took the status alone. Without the status the boot
  // ends after one variable read and registers no SMI.
  EXPECT_EQ(Lines(next.out), (std::vector<std::string>{
                                 "record 000000000000 attrs=0x00000007",
                                 "boot -> EFI_UNSUPPORTED registered=none get=1 set=0",
                             }));
}

// A store that could not be written back is refused before the run, with
// one line and nothing run.
TEST(StoreFile, StoreThatCannotBeWrittenIsRefusedBeforeTheRun) {
  ScratchDirectory directory;
  // The missing directory is what gets the store refused; a missing file in an existing directory
  // is accepted.
  std::filesystem::path missingDirectory = directory.Path() / "no-such-directory";
  std::filesystem::path store = missingDirectory / "platform.store";

  SimulatorRun run = RunWithStore(store, "show record\n");

  // Status 2 stands for a run refused before it starts, and the empty output confirms that `show
  // record` was not executed.
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "tessaloran-sim: " + store.string() + ": the store file cannot be written back: its directory " +
                         missingDirectory.string() + ": No such file or directory\n");
}

TEST(StoreFile, ReadOnlyStoreIsRefusedBeforeTheRunAndKept) {
  ScratchDirectory directory;
  const std::string content = "OrvaneSecurityStatus 6FFDA036-D369-48D9-99A7-4BD7C3102D2C 0x00000007 01\n";
  std::filesystem::path store = directory.Write("platform.store", content);
  std::filesystem::permissions(store, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                          std::filesystem::perms::others_read);

  // The scenario changes the status from 01 to 00, so a run that went ahead would have something
  // to write back.
  SimulatorRun run = RunWithStore(store, "status 00\nshow record\n");

  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "tessaloran-sim: " + store.string() + ": the store file is read-only; it would not be written back\n");
  EXPECT_EQ(ReadFile(store), content);
  // The mode is compared too: making the file writable in order to replace it would also break the
  // promise to keep it.
  EXPECT_EQ(
      std::filesystem::status(store).permissions() & std::filesystem::perms::all,
      std::filesystem::perms::owner_read | std::filesystem::perms::group_read | std::filesystem::perms::others_read);
}

TEST(StoreFile, SymlinkedStoreUpdatesItsTargetAndStaysALink) {
  ScratchDirectory directory;
  std::filesystem::create_directory(directory.Path() / "stores");
  std::filesystem::path target = directory.Write("stores/board.store", "# board\n");
  std::filesystem::path link = directory.Path() / "current.store";
  // The link's target is relative, so it resolves against the directory holding the link, not the
  // working directory.
  std::filesystem::create_symlink("stores/board.store", link);

  ASSERT_EQ(RunWithStore(link, "status 01\n").exitStatus, 0);

  // Replacing the path as given would turn the link into a regular file and leave the target with
  // its comment line only.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(HasLine(ReadFile(target), "OrvaneSecurityStatus 6FFDA036-D369-48D9-99A7-4BD7C3102D2C 0x00000007 01"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.Path() / "stores"), {}), 1)
      << "a temporary file was left behind";
}

TEST(StoreFile, CommentsAndBlankLinesSurviveTheRewrite) {
  ScratchDirectory directory;
  std::filesystem::path store = directory.Write("platform.store",
                                                "# bench 4: services enabled, record unlocked\n"
                                                "\n"
                                                "OrvaneSecurityStatus 6FFDA036-D369-48D9-99A7-4BD7C3102D2C 0x7 01\n"
                                                "# the record, key permuted\n"
                                                "OrvaneTessaloranFpConfig " +
                                                    kRecordGuid + " 0x7 000000000001   # provisioned 2026-12-01\n");

  ASSERT_EQ(RunWithStore(store, "boot\nsmi 0x85 0x12345678\n").exitStatus, 0);

  // The whole file is compared, order and spacing included. The status line keeps its short 0x7
  // because its variable did not change; the record's line gets new attributes text and data, yet
  // keeps its trailing comment and the spaces before it.
  EXPECT_EQ(ReadFile(store),
            "# bench 4: services enabled, record unlocked\n"
            "\n"
            "OrvaneSecurityStatus 6FFDA036-D369-48D9-99A7-4BD7C3102D2C 0x7 01\n"
            "# the record, key permuted\n"
            "OrvaneTessaloranFpConfig " +
                kRecordGuid + " 0x00000007 87E2A4C00101   # provisioned 2026-12-01\n");
}

TEST(StoreFile, StandardStreamsAreNoStore) {
  ScratchDirectory directory;
  // The first "-" is the store under test, the second the scenario on standard input.
  SimulatorRun run = RunSimulator({"run", "--store", "-", "-"}, "status 01\n");

  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.err,
            "tessaloran-sim: -: a store cannot be standard input or output: it is read and replaced as a whole; name "
            "a file\n");
  EXPECT_FALSE(std::filesystem::exists("-"));
}

// Output that does not reach its reader fails the run, and a failed run
// leaves the store as it was.
TEST(StoreFile, OutputThatCannotBeWrittenFailsTheRunAndKeepsTheStore) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ScratchDirectory directory;
  // The stored status is 00 and the scenario sets 01 and adds a record, so any write-back would
  // show in the final comparison.
  const std::string content = "OrvaneSecurityStatus 6FFDA036-D369-48D9-99A7-4BD7C3102D2C 0x00000007 00\n";
  std::filesystem::path store = directory.Write("platform.store", content);

  // Every write to /dev/full fails with a no-space error, although opening it succeeds.
  SimulatorRun run = RunSimulatorWithOutput("/dev/full", {"run", "--store", store.string(), "-"},
                                            "status 01\nrecord 000000000001\nboot\nshow state\n");

  // Status 1, not 2: the run was accepted and failed afterwards.
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "tessaloran-sim: cannot write the output\n");
  EXPECT_EQ(ReadFile(store), content);
}

TEST(StoreFile, RunWithoutStoreOptionLeavesNoFile) {
  ScratchDirectory directory;
  std::filesystem::path scenario = directory.Write("a.scenario", "status 01\nrecord 000000000000\nboot\n");

  ASSERT_EQ(RunSimulator({"run", scenario.string()}).exitStatus, 0);

  // The one entry is the scenario file. The scenario sets two variables, so there was something a
  // stray store could have held.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.Path()), {}), 1);
}

}  // namespace
}  // namespace tessaloran::sim_tests
