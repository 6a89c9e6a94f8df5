// The two variables through the tool: record reads and decodes what the
// store holds, whatever another component left there; provision creates
// them so that the driver, at the next boot, finds the record it was asked
// for.

#include "ToolBench.h"

namespace tessaloran::tool_tests {
namespace {

// Non-volatile (0x1), boot-services access (0x2) and runtime access (0x4) together. The expected
// lines spell the same value as 0x00000007, so a change here has to be made in those strings too.
constexpr UINT32 kNonVolatileBootRuntime = 0x7;

// One row: the contents laid down before the boot, where nullopt leaves the variable out, and the
// exact lines record has to print for them. The status line is the same with and without
// --show-key, so it is held once.
struct StoredVariables {
  const char* name;
  std::optional<std::vector<uint8_t>> status;
  std::optional<std::vector<uint8_t>> record;
  const char* statusLine;
  const char* recordLine;         // without --show-key
  // Besides the key this line carries the Data field, which the hidden form leaves out as well:
  // the first four data bytes are the stored key, so for a plain record 785634120300 would give
  // away 0x12345678.
  const char* recordLineWithKey;  // with it
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StoredVariables. Without it a failing row would be printed as raw bytes.
void PrintTo(const StoredVariables& row, std::ostream* out) { *out << row.name; }

class ToolRecord : public testing::TestWithParam<StoredVariables> {};

TEST_P(ToolRecord, DecodesBothVariablesAndShowsTheKeyOnlyWhenAsked) {
  const StoredVariables& row = GetParam();
  ToolBench bench;
  // The boot report is left unchecked, because rows such as BothMissing hold contents the driver
  // does not start from, and record has to work there all the same.
  bench.Boot(row.status, row.record);

  // Both runs use one boot, so the two outputs describe the same stored bytes and differ only by
  // the option.
  ApplicationRun hidden = bench.Run("record");
  ApplicationRun shown = bench.Run("record --show-key");

  EXPECT_EQ(Status{hidden.status}, Status{EFI_SUCCESS});
  EXPECT_EQ(hidden.errors, "");
  // Comparing whole vectors fixes the number and order of the lines as well: status first, record
  // second, and an extra line fails the row.
  EXPECT_EQ(Lines(hidden.output), (std::vector<std::string>{row.statusLine, row.recordLine}));
  EXPECT_EQ(Status{shown.status}, Status{EFI_SUCCESS});
  EXPECT_EQ(Lines(shown.output), (std::vector<std::string>{row.statusLine, row.recordLineWithKey}));
  // Reading raised no SMI.
  EXPECT_EQ(bench.platform.Cpus().Registers(0), kUntouchedRegisters);
}

// The key is read little-endian from the first four bytes: 78 56 34 12 in a plain record gives
// 0x12345678. In a permuted one 87 E2 A4 C0 decodes to that same key, while Data still shows the
// stored bytes. Flags are named bit by bit, 0x01 LOCKED and 0x02 SECONDARY, and the rest is
// appended as one hex number, so 0x85 becomes LOCKED|0x84. A status reads ENABLED for the single
// byte 01; 00 and 02 both read DISABLED.
INSTANTIATE_TEST_SUITE_P(
    StoreContents, ToolRecord,
    testing::Values(
        StoredVariables{"Unlocked", std::vector<uint8_t>{0x01}, kUnlockedRecord,
                        "OrvaneSecurityStatus Attributes 0x00000007 Size 1 Data 01 ENABLED",
                        "OrvaneTessaloranFpConfig Attributes 0x00000007 Size 6 Flags 0x00 NONE Encoding 0x01 PERMUTED "
                        "LockKey HIDDEN",
                        "OrvaneTessaloranFpConfig Attributes 0x00000007 Size 6 Flags 0x00 NONE Encoding 0x01 PERMUTED "
                        "LockKey 0x00000000 Data 000000000001"},
        StoredVariables{"LockedPermuted", std::vector<uint8_t>{0x01}, kLockedRecord,
                        "OrvaneSecurityStatus Attributes 0x00000007 Size 1 Data 01 ENABLED",
                        "OrvaneTessaloranFpConfig Attributes 0x00000007 Size 6 Flags 0x01 LOCKED Encoding 0x01 "
                        "PERMUTED LockKey HIDDEN",
                        "OrvaneTessaloranFpConfig Attributes 0x00000007 Size 6 Flags 0x01 LOCKED Encoding 0x01 "
                        "PERMUTED LockKey 0x12345678 Data 87E2A4C00101"},
        StoredVariables{"LockedPlainWithSecondary", std::vector<uint8_t>{0x00},
                        std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12, 0x03, 0x00},
                        "OrvaneSecurityStatus Attributes 0x00000007 Size 1 Data 00 DISABLED",
                        "OrvaneTessaloranFpConfig Attributes 0x00000007 Size 6 Flags 0x03 LOCKED|SECONDARY Encoding "
                        "0x00 PLAIN LockKey HIDDEN",
                        "OrvaneTessaloranFpConfig Attributes 0x00000007 Size 6 Flags 0x03 LOCKED|SECONDARY Encoding "
                        "0x00 PLAIN LockKey 0x12345678 Data 785634120300"},
        // Flag bits and an encoding the driver does not define: named as
        // far as they go, the key left as stored.
        StoredVariables{"UnknownFlagsAndEncoding", std::vector<uint8_t>{0x01},
                        std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12, 0x85, 0x07},
                        "OrvaneSecurityStatus Attributes 0x00000007 Size 1 Data 01 ENABLED",
                        "OrvaneTessaloranFpConfig Attributes 0x00000007 Size 6 Flags 0x85 LOCKED|0x84 Encoding 0x07 "
                        "UNKNOWN LockKey HIDDEN",
                        "OrvaneTessaloranFpConfig Attributes 0x00000007 Size 6 Flags 0x85 LOCKED|0x84 Encoding 0x07 "
                        "UNKNOWN LockKey 0x12345678 Data 785634128507"},
        StoredVariables{"OnlyUnknownFlags", std::vector<uint8_t>{0x01},
                        std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x40, 0x01},
                        "OrvaneSecurityStatus Attributes 0x00000007 Size 1 Data 01 ENABLED",
                        "OrvaneTessaloranFpConfig Attributes 0x00000007 Size 6 Flags 0x40 0x40 Encoding 0x01 "
                        "PERMUTED LockKey HIDDEN",
                        "OrvaneTessaloranFpConfig Attributes 0x00000007 Size 6 Flags 0x40 0x40 Encoding 0x01 "
                        "PERMUTED LockKey 0x00000000 Data 000000004001"},
        // A short record decodes from zeros past its end, as the driver
        // reads it; a long one shows its true size and every byte. The
        // driver takes neither, nor one too short for the lock flag; five
        // bytes (no Encoding: plain) it takes.
        StoredVariables{"ShortRecord", std::vector<uint8_t>{0x01}, std::vector<uint8_t>{0x87, 0xE2, 0xA4},
                        "OrvaneSecurityStatus Attributes 0x00000007 Size 1 Data 01 ENABLED",
                        "OrvaneTessaloranFpConfig Attributes 0x00000007 Size 3 Flags 0x00 NONE Encoding 0x00 PLAIN "
                        "LockKey HIDDEN UNREADABLE",
                        "OrvaneTessaloranFpConfig Attributes 0x00000007 Size 3 Flags 0x00 NONE Encoding 0x00 PLAIN "
                        "LockKey 0x00A4E287 Data 87E2A4 UNREADABLE"},
        StoredVariables{"FiveByteRecord", std::vector<uint8_t>{0x01},
                        std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12, 0x01},
                        "OrvaneSecurityStatus Attributes 0x00000007 Size 1 Data 01 ENABLED",
                        "OrvaneTessaloranFpConfig Attributes 0x00000007 Size 5 Flags 0x01 LOCKED Encoding 0x00 PLAIN "
                        "LockKey HIDDEN",
                        "OrvaneTessaloranFpConfig Attributes 0x00000007 Size 5 Flags 0x01 LOCKED Encoding 0x00 PLAIN "
                        "LockKey 0x12345678 Data 7856341201"},
        StoredVariables{"LongRecord", std::vector<uint8_t>{0x01},
                        std::vector<uint8_t>{0x87, 0xE2, 0xA4, 0xC0, 0x01, 0x01, 0xAA, 0xBB},
                        "OrvaneSecurityStatus Attributes 0x00000007 Size 1 Data 01 ENABLED",
                        "OrvaneTessaloranFpConfig Attributes 0x00000007 Size 8 Flags 0x01 LOCKED Encoding 0x01 "
                        "PERMUTED LockKey HIDDEN UNREADABLE",
                        "OrvaneTessaloranFpConfig Attributes 0x00000007 Size 8 Flags 0x01 LOCKED Encoding 0x01 "
                        "PERMUTED LockKey 0x12345678 Data 87E2A4C00101AABB UNREADABLE"},
        // The driver reads exactly one status byte.
        StoredVariables{"StatusOfTwoBytes", std::vector<uint8_t>{0x01, 0x00}, kUnlockedRecord,
                        "OrvaneSecurityStatus Attributes 0x00000007 Size 2 Data 0100 UNREADABLE",
                        "OrvaneTessaloranFpConfig Attributes 0x00000007 Size 6 Flags 0x00 NONE Encoding 0x01 PERMUTED "
                        "LockKey HIDDEN",
                        "OrvaneTessaloranFpConfig Attributes 0x00000007 Size 6 Flags 0x00 NONE Encoding 0x01 PERMUTED "
                        "LockKey 0x00000000 Data 000000000001"},
        StoredVariables{"StatusOtherThanOne", std::vector<uint8_t>{0x02}, std::nullopt,
                        "OrvaneSecurityStatus Attributes 0x00000007 Size 1 Data 02 DISABLED",
                        "OrvaneTessaloranFpConfig - Not Found", "OrvaneTessaloranFpConfig - Not Found"},
        StoredVariables{"BothMissing", std::nullopt, std::nullopt, "OrvaneSecurityStatus - Not Found",
                        "OrvaneTessaloranFpConfig - Not Found", "OrvaneTessaloranFpConfig - Not Found"}),
    [](const testing::TestParamInfo<StoredVariables>& info) { return std::string(info.param.name); });

TEST(ToolRecordFailure, AVariableServiceErrorIsReportedWithItsStatus) {
  ToolBench bench;
  // The boot comes before the failure is armed, so that it strikes the reads of the tool and not
  // those made while booting.
  bench.Boot(kLockedRecord);
  // The status variable reads; the record does not.
  bench.platform.Store().FailNext(VariableOperation::kGet, 1, 1);

  ApplicationRun run = bench.Run("record --show-key");

  EXPECT_EQ(Status{run.status}, Status{EFI_DEVICE_ERROR});
  // The status line was read before the failure and stays in the output; the failure goes to the
  // error stream alone, so the two can be checked apart.
  EXPECT_EQ(run.output, "OrvaneSecurityStatus Attributes 0x00000007 Size 1 Data 01 ENABLED\n");
  EXPECT_EQ(run.errors, "TessaloranSmiTool: record: OrvaneTessaloranFpConfig - Device Error\n");
}

// One row: a command line, the bytes it has to leave in each variable, the line it prints for the
// record, and what query answers once the driver has booted from those bytes.
struct Provisioning {
  const char* name;
  const char* commandLine;
  std::vector<uint8_t> status;
  std::vector<uint8_t> record;
  const char* recordLine;  // the second line provision prints
  // Held without its newline, which the test appends before comparing the whole output.
  const char* queryAfterBoot;
};

// Shows the command line in a failure message; the row's name is already part of the test's name
// through the generator below.
void PrintTo(const Provisioning& row, std::ostream* out) { *out << row.commandLine; }

class ToolProvision : public testing::TestWithParam<Provisioning> {};

TEST_P(ToolProvision, CreatesTheVariablesTheDriverLoadsFromAtTheNextBoot) {
  const Provisioning& row = GetParam();
  ToolBench bench;
  BootReport fresh = bench.Boot(std::nullopt, std::nullopt);
  // The case rests on a driver that did not start. Had it loaded a record, that record would be
  // protected and the command under test refused, so the row ends here instead of reporting
  // misleading failures.
  ASSERT_EQ(Status{fresh.status}, Status{EFI_UNSUPPORTED});

  ApplicationRun run = bench.Run(row.commandLine);

  EXPECT_EQ(Status{run.status}, Status{EFI_SUCCESS});
  EXPECT_EQ(run.errors, "");
  // Spells only the status bytes used by the rows below: 0, 1 and, for everything else, FF. A row
  // with another value, such as 0x02, needs its own spelling here.
  std::string statusByte = row.status[0] == 0 ? "00" : row.status[0] == 1 ? "01" : "FF";
  // Unlike record, provision prints neither Size nor LockKey, so a key typed on the command line
  // is not echoed.
  EXPECT_EQ(Lines(run.output),
            (std::vector<std::string>{"Provisioned OrvaneSecurityStatus Attributes 0x00000007 Data " + statusByte,
                                      row.recordLine}));
  // An assertion and not an expectation, because the next lines dereference the optional. The same
  // holds for the record below.
  ASSERT_TRUE(bench.SecurityStatus());
  EXPECT_EQ(bench.SecurityStatus()->data, row.status);
  EXPECT_EQ(bench.SecurityStatus()->attributes, kNonVolatileBootRuntime);
  ASSERT_TRUE(bench.platform.Record());
  EXPECT_EQ(bench.platform.Record()->data, row.record);
  EXPECT_EQ(bench.platform.Record()->attributes, kNonVolatileBootRuntime);

  // Boot lays the row's bytes down again before starting, so this boot runs from the expected
  // contents. It is the comparisons above that tie them to what the tool wrote.
  BootReport next = bench.Boot(row.status, row.record);
  EXPECT_EQ(Status{next.status}, Status{EFI_SUCCESS});
  // Shows that the driver understood the record and did not merely start: a locked record answers
  // LOCKED, and any status byte but 1 answers UNAVAILABLE although the boot succeeded.
  EXPECT_EQ(bench.Run("query").output, std::string(row.queryAfterBoot) + "\n");
}

// Without a key the record is all zeros but for Encoding 1. A key sets flag 0x01 and --secondary
// adds 0x02, giving 0x03; --encoding 0 stores 0x12345678 as plain 78 56 34 12. In the Disabled row
// the locked record is written in full, yet query reports UNAVAILABLE, because the status byte
// decides first.
INSTANTIATE_TEST_SUITE_P(
    Options, ToolProvision,
    testing::Values(
        Provisioning{"Unlocked",
                     "provision 1",
                     {0x01},
                     kUnlockedRecord,
                     "Provisioned OrvaneTessaloranFpConfig Attributes 0x00000007 Flags 0x00 NONE Encoding 0x01 "
                     "PERMUTED",
                     "Function 0x88 Result 0x00000000 NONE Status Success"},
        Provisioning{"LockedPermuted",
                     "provision 1 0x12345678",
                     {0x01},
                     kLockedRecord,
                     "Provisioned OrvaneTessaloranFpConfig Attributes 0x00000007 Flags 0x01 LOCKED Encoding 0x01 "
                     "PERMUTED",
                     "Function 0x88 Result 0x40000000 LOCKED Status Success"},
        Provisioning{"LockedPlainWithSecondary",
                     "provision 1 0x12345678 --encoding 0 --secondary",
                     {0x01},
                     {0x78, 0x56, 0x34, 0x12, 0x03, 0x00},
                     "Provisioned OrvaneTessaloranFpConfig Attributes 0x00000007 Flags 0x03 LOCKED|SECONDARY "
                     "Encoding 0x00 PLAIN",
                     "Function 0x88 Result 0x40000000 LOCKED Status Success"},
        Provisioning{"Disabled",
                     "provision 0 0x12345678",
                     {0x00},
                     kLockedRecord,
                     "Provisioned OrvaneTessaloranFpConfig Attributes 0x00000007 Flags 0x01 LOCKED Encoding 0x01 "
                     "PERMUTED",
                     "Function 0x88 Result 0x80000000 UNAVAILABLE Status Success"},
        Provisioning{"StatusInHex",
                     "provision 0xFF",
                     {0xFF},
                     kUnlockedRecord,
                     "Provisioned OrvaneTessaloranFpConfig Attributes 0x00000007 Flags 0x00 NONE Encoding 0x01 "
                     "PERMUTED",
                     "Function 0x88 Result 0x80000000 UNAVAILABLE Status Success"}),
    [](const testing::TestParamInfo<Provisioning>& info) { return std::string(info.param.name); });

TEST(ToolProvisionGuard, AnExistingVariableIsKeptUnlessForced) {
  ToolBench bench;
  bench.Boot(kLockedRecord);

  // With no key this command would write kUnlockedRecord, so finding kLockedRecord afterwards
  // proves that the record was left alone.
  ApplicationRun refused = bench.Run("provision 1");
  EXPECT_EQ(Status{refused.status}, Status{EFI_ACCESS_DENIED});
  EXPECT_EQ(refused.output, "");
  EXPECT_EQ(refused.errors,
            "TessaloranSmiTool: provision: OrvaneSecurityStatus exists; --force replaces both variables\n");
  EXPECT_EQ(bench.platform.Record()->data, kLockedRecord);

  // The record alone is enough to refuse.
  bench.Boot(std::nullopt, kLockedRecord);
  // The status variable is missing this time, so the message names the record. It also has to stay
  // missing: writing it before looking at the record would leave a half-provisioned board.
  refused = bench.Run("provision 1");
  EXPECT_EQ(Status{refused.status}, Status{EFI_ACCESS_DENIED});
  EXPECT_EQ(refused.errors,
            "TessaloranSmiTool: provision: OrvaneTessaloranFpConfig exists; --force replaces both variables\n");
  EXPECT_FALSE(bench.SecurityStatus());
  EXPECT_EQ(bench.platform.Record()->data, kLockedRecord);
}

TEST(ToolProvisionGuard, ForceReplacesVariablesOfOtherAttributes) {
  ToolBench bench;
  // A board whose record the driver did not load, so that it is not
  // protected.
  bench.Boot(std::vector<uint8_t>{0x01}, std::nullopt);
  // Boot-services access only: a SetVariable with the tool's attributes
  // alone would be refused.
  constexpr UINT32 kNonVolatileBoot = 0x3;
  // Set after the boot, so the driver has not seen this record. The value 0x3 lacks the runtime
  // bit 0x4, and UEFI does not let a plain rewrite change the attributes of an existing variable.
  bench.platform.SetRecord(kLockedRecord, kNonVolatileBoot);

  ApplicationRun run = bench.Run("provision 1 --force");

  EXPECT_EQ(Status{run.status}, Status{EFI_SUCCESS});
  // Both halves of the replacement are visible: the contents go from locked to unlocked, and the
  // attributes from 0x3 to 0x7.
  EXPECT_EQ(bench.platform.Record()->data, kUnlockedRecord);
  EXPECT_EQ(bench.platform.Record()->attributes, kNonVolatileBootRuntime);
}

// On a board where the driver loaded the record, the record is read-only
// outside SMM: --force is refused before anything is written, with a line
// that says why and what to do instead.
TEST(ToolProvisionGuard, ForceOnABoardWhereTheDriverRunsWritesNothing) {
  ToolBench bench;
  bench.Boot(kLockedRecord);
  // Counted after the boot, so that writes made while booting stay out of the comparison.
  unsigned flashWritesBefore = bench.platform.Store().FlashWrites();

  // Both arguments differ from what is stored, status 0 against 1 and key 0x0BADF00D against
  // 0x12345678, so a write to either variable would show in its data.
  ApplicationRun refused = bench.Run("provision 0 0x0BADF00D --force");

  EXPECT_EQ(Status{refused.status}, Status{EFI_WRITE_PROTECTED});
  EXPECT_EQ(refused.output, "");
  EXPECT_EQ(refused.errors,
            "TessaloranSmiTool: provision: OrvaneTessaloranFpConfig is read-only outside SMM on this board (Write "
            "Protected): the services driver protects the record it loaded; change it with unlock and lock, or "
            "provision the flash image offline; nothing was written\n");
  EXPECT_EQ(bench.platform.Record()->data, kLockedRecord);
  EXPECT_EQ(bench.SecurityStatus()->data, std::vector<uint8_t>{0x01});
  // The data checks alone would miss a variable that was rewritten and then restored; the count of
  // flash writes would not.
  EXPECT_EQ(bench.platform.Store().FlashWrites(), flashWritesBefore);
}

// A fresh board is provisioned from the shell once: the next boot loads the
// record and protects it.
TEST(ToolProvisionGuard, AFreshBoardIsProvisionedOnceThenProtected) {
  ToolBench bench;
  bench.Boot(std::nullopt, std::nullopt);
  ASSERT_EQ(Status{bench.Run("provision 1 0x12345678").status}, Status{EFI_SUCCESS});
  // Until the next boot nothing protects the new record.
  ASSERT_EQ(Status{bench.Run("provision 1 0x0BADF00D --force").status}, Status{EFI_SUCCESS});
  // A copy of what the forced write left, kept for the comparison after the reboot. It belongs to
  // the second key, 0x0BADF00D.
  std::vector<uint8_t> provisioned = bench.platform.Record()->data;

  // Boots the platform directly, since the bench's own Boot would first overwrite both variables
  // and lose what the tool has just written.
  bench.platform.Boot();
  EXPECT_EQ(Status{bench.Run("provision 1 0x12345678 --force").status}, Status{EFI_WRITE_PROTECTED});
  EXPECT_EQ(bench.platform.Record()->data, provisioned);
  // Unlocking with the second key shows that the driver loaded the record of the forced write and
  // not the first one, which was locked with 0x12345678.
  EXPECT_EQ(Status{bench.Run("unlock 0x0BADF00D").status}, Status{EFI_SUCCESS});
  EXPECT_EQ(bench.platform.State().lock, 0);
}

TEST(ToolProvisionGuard, AWriteTheStoreRefusesIsReportedAndStopsTheRest) {
  ToolBench bench;
  bench.Boot(std::nullopt, std::nullopt);
  // Armed after the boot, so it hits the first write of the tool, which is the status variable.
  bench.platform.Store().FailNext(VariableOperation::kSet, 1);

  ApplicationRun run = bench.Run("provision 1 0x12345678");

  EXPECT_EQ(Status{run.status}, Status{EFI_DEVICE_ERROR});
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "TessaloranSmiTool: provision: cannot write OrvaneSecurityStatus - Device Error\n");
  EXPECT_FALSE(bench.SecurityStatus());
  // The status goes first and the record second, so a missing record shows that the tool stopped
  // at the failed write and left no record without its status.
  EXPECT_FALSE(bench.platform.Record());
}

}  // namespace
}  // namespace tessaloran::tool_tests
