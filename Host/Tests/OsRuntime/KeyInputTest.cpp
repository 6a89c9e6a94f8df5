// The lock key is a secret: lock and unlock take it from standard input or a
// key file, never from the command line, and no error repeats what it read.
#include <gtest/gtest.h>

#include <fstream>

#include "OsBench.h"

namespace tessaloran::os_tests {
namespace {

// Each command line carries the key as an argument while standard input offers a usable key too,
// so the refusal shows that a stray argument is not passed over in favour of the input. 305419896
// is 0x12345678 in decimal, which is why the error is searched for both spellings.
TEST(OsKeyInput, AKeyOnTheCommandLineIsRefusedWithoutACall) {
  OsBench bench;
  for (const char* commandLine : {"lock 0x12345678", "unlock 0x12345678", "lock --cpu 1 305419896"}) {
    SCOPED_TRACE(commandLine);
    os_sim::OsRun run = bench.Run(commandLine, "0x12345678\n");
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.find("12345678"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("305419896"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the key is read from standard input or --key-file, not from the command line"),
              std::string::npos)
        << run.err;
  }
  // Still 0 after all three runs: the two lock commands set nothing, even though standard input
  // held a key they could have used.
  EXPECT_EQ(bench.platform.State().lock, 0);
}

TEST(OsKeyInput, BadKeysAreRefusedWithoutRepeatingThem) {
  struct KeyCase {
    const char* input;
    const char* error;
  };
  // Blank input counts as no key, the same as empty input. 0x1FFFFFFFF needs 33 bits and is
  // refused instead of being cut to 0xFFFFFFFF, and "0x12 0x34" is refused whole, not read as its
  // first number.
  const KeyCase cases[] = {
      {"", "tessaloran-smi: lock: no key on standard input (give it as a number from 0 to 0xFFFFFFFF)\n"},
      {"  \n", "tessaloran-smi: lock: no key on standard input (give it as a number from 0 to 0xFFFFFFFF)\n"},
      {"0x1FFFFFFFF\n",
       "tessaloran-smi: lock: the key on standard input is not a number from 0 to 0xFFFFFFFF (decimal, or hex with "
       "0x)\n"},
      {"s3cr3t-passphrase\n",
       "tessaloran-smi: lock: the key on standard input is not a number from 0 to 0xFFFFFFFF (decimal, or hex with "
       "0x)\n"},
      {"-1\n",
       "tessaloran-smi: lock: the key on standard input is not a number from 0 to 0xFFFFFFFF (decimal, or hex with "
       "0x)\n"},
      {"0x12 0x34\n",
       "tessaloran-smi: lock: the key on standard input is not a number from 0 to 0xFFFFFFFF (decimal, or hex with "
       "0x)\n"},
  };
  OsBench bench;
  for (const KeyCase& row : cases) {
    SCOPED_TRACE(row.input);
    os_sim::OsRun run = bench.Run("lock", row.input);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    // Comparing the whole text also proves that nothing of the input is repeated, whatever the row
    // holds.
    EXPECT_EQ(run.err, row.error);
  }
  // 300 digits would also be out of range, but the length has an error of its own.
  std::string longLine(300, '1');
  os_sim::OsRun run = bench.Run("lock", longLine + "\n");
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.err, "tessaloran-smi: lock: the key on standard input is longer than a key can be\n");
  // One check at the end covers every row, because all of them run lock on the same bench and
  // nothing in between would clear a lock that had been set.
  EXPECT_EQ(bench.platform.State().lock, 0);
}

// The record is locked with 0x12345678 and standard input offers 0xDEADBEEF, so the unlock can
// succeed only if the key came from the file. Had the input been used, the result would be
// KEY_MISMATCH.
TEST(OsKeyInput, TheKeyFileGivesTheKey) {
  OsBench bench(kLockedRecord);
  std::filesystem::path file = bench.os.LockFile().parent_path() / "key";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program opens it.
  std::ofstream(file) << "0x12345678\n";

  os_sim::OsRun run = bench.Run("unlock --key-file " + file.string(), "0xDEADBEEF\n");
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "Function 0x87 Result 0x00000000 NONE Status EFI_SUCCESS\n");

  // Standard input is empty here, yet the error names the file: an unreadable key file does not
  // make the program fall back to standard input.
  os_sim::OsRun missing = bench.Run("lock --key-file " + file.string() + ".missing");
  EXPECT_EQ(missing.exitStatus, 2);
  EXPECT_EQ(missing.err, "tessaloran-smi: lock: cannot read the key file " + file.string() + ".missing\n");
}

}  // namespace
}  // namespace tessaloran::os_tests
