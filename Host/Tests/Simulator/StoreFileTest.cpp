// The store file carries the platform's variables from one run to the next:
// what a run leaves in the store is what the next run starts from.
#include <gtest/gtest.h>

#include <iterator>

#include "ScratchDirectory.h"
#include "SimulatorProcess.h"

namespace tessaloran::sim_tests {
namespace {

const std::string kRecordName = "OrvaneTessaloranFpConfig";
const std::string kRecordGuid = "89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26";

// The scenario goes in on standard input, so the store is the only file a run has reason to leave
// in the scratch directory. The tests that count files rely on this.
SimulatorRun RunWithStore(const std::filesystem::path& store, const std::string& scenario) {
  return RunSimulator({"run", "--store", store.string(), "-"}, scenario);
}

// Compares whole lines, so neither the order of the variables nor other entries matter, but extra
// data at the end of a line does.
bool HasLine(const std::string& text, const std::string& line) {
  std::vector<std::string> lines = Lines(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The store does not exist before the first run, which therefore also covers creating it. The
// second run gets nothing but that file.
TEST(StoreFile, RecordChangedByTheDriverIsSeenByTheNextRun) {
  ScratchDirectory directory;
  std::filesystem::path store = directory.Path() / "platform.store";

  SimulatorRun first = RunWithStore(store, "status 01\nrecord 000000000001\nboot\nsmi 0x85 0x12345678\n");
  ASSERT_EQ(first.exitStatus, 0) << first.err;

  // The driver stored key 0x12345678 permuted, with the lock bit set.
  std::string written = ReadFile(store);
  // Four key bytes 87E2A4C0, then the flag byte 01, then a last byte 01 that came from the
  // scenario's record and must survive the update.
  EXPECT_TRUE(HasLine(written, kRecordName + " " + kRecordGuid + " 0x00000007 87E2A4C00101")) << written;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.Path()), {}), 1)
      << "a temporary file was left behind";

  SimulatorRun second = RunWithStore(store, "show record\nboot\nshow state\nsmi 0x87 0x12345678\n");
  ASSERT_EQ(second.exitStatus, 0) << second.err;
  // The record is shown before boot, so that line comes straight from the file. Boot turns
  // 87E2A4C0 back into 0x12345678, which is why the release with that key succeeds; it reads the
  // record twice and writes it once.
  EXPECT_EQ(Lines(second.out),
            (std::vector<std::string>{
                "record 87E2A4C00101 attrs=0x00000007",
                "boot -> EFI_SUCCESS registered=0x85,0x87,0x88,0x8D,0x8E get=2 set=0",
                "state enabled=1 lock=1 secondary=0 key=0x12345678",
                "smi 0x87 arg=0x12345678 result=0x00000000 -> EFI_SUCCESS result=0x00000000 get=2 set=1",
            }));
  // Release clears the key and the lock bit but keeps the last byte: 87E2A4C00101 becomes
  // 000000000001.
  EXPECT_TRUE(HasLine(ReadFile(store), kRecordName + " " + kRecordGuid + " 0x00000007 000000000001"));
}

// The input lines use lower-case hex and a short attribute value; the store comes back in one
// fixed form, so 3 turns into 0x00000003 and cafe into CAFE.
TEST(StoreFile, KeepsVariablesOfEveryNameAndGuid) {
  ScratchDirectory directory;
  // The record's name under another GUID, and an unrelated variable: neither
  // is the driver's, and both outlive the run.
  std::filesystem::path store =
      directory.Write("platform.store",
                      "OrvaneTessaloranFpConfig 01234567-89ab-cdef-0123-456789abcdef 3 cafe\n"
                      "PlatformLang 8BE4DF61-93CA-11D2-AA0D-00E098032B8C 0x00000007 656E00\n");

  // The record is five bytes here. SMI 0x8D sets bit 1 of the fifth, giving 0000000002, and the
  // length must stay five.
  SimulatorRun run = RunWithStore(store, "status 01\nrecord 0000000000\nboot\nsmi 0x8D\n");
  ASSERT_EQ(run.exitStatus, 0) << run.err;

  std::string written = ReadFile(store);
  EXPECT_TRUE(HasLine(written, "OrvaneTessaloranFpConfig 01234567-89AB-CDEF-0123-456789ABCDEF 0x00000003 CAFE"))
      << written;
  EXPECT_TRUE(HasLine(written, "PlatformLang 8BE4DF61-93CA-11D2-AA0D-00E098032B8C 0x00000007 656E00")) << written;
  EXPECT_TRUE(HasLine(written, "OrvaneSecurityStatus 6FFDA036-D369-48D9-99A7-4BD7C3102D2C 0x00000007 01")) << written;
  EXPECT_TRUE(HasLine(written, kRecordName + " " + kRecordGuid + " 0x00000007 0000000002")) << written;
}

TEST(StoreFile, VariableDeletedInARunIsGoneFromTheStore) {
  ScratchDirectory directory;
  std::filesystem::path store = directory.Path() / "platform.store";
  ASSERT_EQ(RunWithStore(store, "status 01\nrecord 000000000000\n").exitStatus, 0);

  // Nothing boots in this run: the scenario's own change has to reach the file without the driver.
  // The record is not mentioned and must stay.
  ASSERT_EQ(RunWithStore(store, "status missing\n").exitStatus, 0);

  SimulatorRun next = RunWithStore(store, "show record\nboot\n");
  // With the status variable gone, boot ends after one read and registers no service, against two
  // reads in a successful boot.
  EXPECT_EQ(Lines(next.out), (std::vector<std::string>{
                                 "record 000000000000 attrs=0x00000007",
                                 "boot -> EFI_UNSUPPORTED registered=none get=1 set=0",
                             }));
}

// A store path that does not exist is no error at the start: the run begins without variables and
// prints its output. Only the write at the end fails, because the parent directory is missing.
TEST(StoreFile, StoreThatCannotBeWrittenExitsOneAfterTheRun) {
  ScratchDirectory directory;
  std::filesystem::path store = directory.Path() / "no-such-directory" / "platform.store";

  SimulatorRun run = RunWithStore(store, "show record\n");

  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "record missing\n");
  EXPECT_EQ(run.err, "tessaloran-sim: " + store.string() + ": cannot write: No such file or directory\n");
}

TEST(StoreFile, RunWithoutStoreOptionLeavesNoFile) {
  ScratchDirectory directory;
  std::filesystem::path scenario = directory.Write("a.scenario", "status 01\nrecord 000000000000\nboot\n");

  ASSERT_EQ(RunSimulator({"run", scenario.string()}).exitStatus, 0);

  // The one file counted is the scenario itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.Path()), {}), 1);
}

}  // namespace
}  // namespace tessaloran::sim_tests
