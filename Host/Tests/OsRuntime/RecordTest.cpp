// record reads both variables through efivarfs as Linux serves them at OS
// runtime, and decodes them with the package's own record definitions; the
// key only on request.
#include <gtest/gtest.h>

#include "OsBench.h"

namespace tessaloran::os_tests {
namespace {

// Attributes 0x00000007 is non-volatile (1), boot-services access (2) and runtime access (4). Size
// counts the variable's data alone, without the four attribute bytes that efivarfs puts in front
// of it. The hidden form leaves out Data as well as the key, since the raw bytes would give the
// key away.
TEST(OsRecord, DecodesBothVariablesAndHidesTheKey) {
  OsBench bench(kLockedRecord);
  os_sim::OsRun run = bench.Run("record");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out,
            "OrvaneSecurityStatus Attributes 0x00000007 Size 1 Data 01 ENABLED\n"
            "OrvaneTessaloranFpConfig Attributes 0x00000007 Size 6 Flags 0x01 LOCKED Encoding 0x01 PERMUTED "
            "LockKey HIDDEN\n");
  EXPECT_EQ(run.err, "");

  // The stored bytes 87 E2 A4 C0 come out as 0x12345678 because Encoding 1 has the permutation
  // undone, while Data shows them as stored.
  os_sim::OsRun shown = bench.Run("record --show-key");
  EXPECT_EQ(shown.out,
            "OrvaneSecurityStatus Attributes 0x00000007 Size 1 Data 01 ENABLED\n"
            "OrvaneTessaloranFpConfig Attributes 0x00000007 Size 6 Flags 0x01 LOCKED Encoding 0x01 PERMUTED "
            "LockKey 0x12345678 Data 87E2A4C00101\n");
}

TEST(OsRecord, ShowsWhatTheDriverWouldMakeOfOddRecords) {
  struct RecordCase {
    std::vector<uint8_t> record;
    const char* line;
  };
  // Plain key bytes are little-endian: 78 56 34 12 reads as 0x12345678. Flags 0xFE has bit 0
  // clear, so no LOCKED, bit 1 set for SECONDARY, and the rest is printed as a number: 0xFE less
  // 0x02 is 0xFC. An unknown Encoding leaves the key bytes as they stand. The three-byte record is
  // filled up with zeros, giving key 0x00A4E287 and Encoding 0, so no permutation is undone.
  const RecordCase cases[] = {
      {{0x78, 0x56, 0x34, 0x12, 0xFE, 0x00},
       "OrvaneTessaloranFpConfig Attributes 0x00000007 Size 6 Flags 0xFE SECONDARY|0xFC Encoding 0x00 PLAIN LockKey "
       "0x12345678 Data 78563412FE00"},
      {{0x78, 0x56, 0x34, 0x12, 0x03, 0x07},
       "OrvaneTessaloranFpConfig Attributes 0x00000007 Size 6 Flags 0x03 LOCKED|SECONDARY Encoding 0x07 UNKNOWN "
       "LockKey 0x12345678 Data 785634120307"},
      // Bytes past a short record read as zero, as the driver reads them;
      // a record too short or too long for the driver to read says so.
      {{0x87, 0xE2, 0xA4},
       "OrvaneTessaloranFpConfig Attributes 0x00000007 Size 3 Flags 0x00 NONE Encoding 0x00 PLAIN LockKey 0x00A4E287 "
       "Data 87E2A4 UNREADABLE"},
      {{0x87, 0xE2, 0xA4, 0xC0, 0x01, 0x01, 0x00},
       "OrvaneTessaloranFpConfig Attributes 0x00000007 Size 7 Flags 0x01 LOCKED Encoding 0x01 PERMUTED LockKey "
       "0x12345678 Data 87E2A4C0010100 UNREADABLE"},
      // The shortest record the driver reads: no Encoding byte, so plain.
      {{0x78, 0x56, 0x34, 0x12, 0x01},
       "OrvaneTessaloranFpConfig Attributes 0x00000007 Size 5 Flags 0x01 LOCKED Encoding 0x00 PLAIN LockKey "
       "0x12345678 Data 7856341201"},
  };
  for (const RecordCase& row : cases) {
    // Each row needs a bench of its own, since the constructor lays the record down before it
    // boots.
    OsBench bench(row.record);
    os_sim::OsRun run = bench.Run("record --show-key");
    // Even an UNREADABLE record exits with 0: the variable was found and shown, and the verdict is
    // only in the line.
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out,
              "OrvaneSecurityStatus Attributes 0x00000007 Size 1 Data 01 ENABLED\n" + std::string(row.line) + "\n");
  }
}

TEST(OsRecord, AMissingVariableIsItsOwnExitStatus) {
  // Only the record is missing. The status line is still printed, so one absent variable does not
  // keep the other from being shown.
  OsBench bench(std::nullopt);
  os_sim::OsRun missing = bench.Run("record");
  EXPECT_EQ(missing.exitStatus, 12);
  EXPECT_EQ(missing.out,
            "OrvaneSecurityStatus Attributes 0x00000007 Size 1 Data 01 ENABLED\nOrvaneTessaloranFpConfig Missing\n");
  EXPECT_EQ(missing.err,
            "tessaloran-smi: record: no OrvaneTessaloranFpConfig-89efe6de-9cf2-4b7f-8f0b-aebba5a25b26 in " +
                bench.os.EfivarfsRoot().string() + ": the variable is missing, or has no runtime access\n");
}

TEST(OsRecord, AVariableWithoutRuntimeAccessIsMissingAsLinuxSeesIt) {
  // Boot-services access only: there during boot, gone from efivarfs.
  OsBench hidden;
  // These attributes come to 3, without the runtime bit 4. The constructor has already booted with
  // the usual record, so the platform boots again with this one and leaves boot services once more
  // before Linux looks.
  hidden.platform.SetRecord(kLockedRecord, EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS);
  hidden.platform.Boot();
  hidden.platform.ExitBootServices();
  os_sim::OsRun run = hidden.Run("record");
  // The same exit status as for a variable that does not exist, because from Linux the two cases
  // look alike.
  EXPECT_EQ(run.exitStatus, 12);
  EXPECT_NE(run.out.find("OrvaneTessaloranFpConfig Missing\n"), std::string::npos);
}

TEST(OsRecord, NoEfivarfsIsItsOwnError) {
  OsBench bench;
  bench.os.SetEfivarfsMounted(false);
  os_sim::OsRun run = bench.Run("record");
  EXPECT_EQ(run.exitStatus, 11);
  EXPECT_EQ(run.out, "");
  std::string root = bench.os.EfivarfsRoot().string();
  EXPECT_EQ(run.err, "tessaloran-smi: efivarfs is not mounted on " + root + " (mount -t efivarfs efivarfs " + root +
                         "; not booted by UEFI if that fails)\n");

  // Efivarfs is still unmounted here, but the error is about the directory: a path given with
  // --efivarfs is judged by whether it exists, not by the mount. Both errors share exit status 11.
  os_sim::OsRun elsewhere = bench.Run("record --efivarfs " + root + "/missing");
  EXPECT_EQ(elsewhere.exitStatus, 11);
  EXPECT_EQ(elsewhere.err, "tessaloran-smi: no efivarfs at " + root + "/missing: there is no such directory\n");
}

TEST(OsRecord, TheEfivarfsOptionNamesAnotherDirectory) {
  OsBench bench(kLockedRecord);
  std::filesystem::path elsewhere = bench.os.LockFile().parent_path() / "copy";
  // This run has to come first, because it brings about the files that the next line copies.
  ASSERT_EQ(bench.Run("record").exitStatus, 0);
  std::filesystem::copy(bench.os.EfivarfsRoot(), elsewhere);  // the view of the last run
  // With the usual place unmounted, the last run can succeed only by reading the copy. It also
  // shows that a directory named by the option need not be a mounted efivarfs.
  bench.os.SetEfivarfsMounted(false);
  os_sim::OsRun run = bench.Run("record --efivarfs " + elsewhere.string());
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("Flags 0x01 LOCKED"), std::string::npos);
}

}  // namespace
}  // namespace tessaloran::os_tests
