// The five functions from Linux on the simulated platform, through the
// dispatcher module and the driver: what each command line prints and the
// exit status a script acts on.
#include <gtest/gtest.h>

#include <cstdlib>

#include "OsBench.h"

namespace tessaloran::os_tests {
namespace {

// One command line with its standard input and everything it must give back. Both output texts are
// compared whole, so an empty string means that stream must stay silent.
struct Step {
  const char* commandLine;
  const char* input;
  int exitStatus;
  const char* out;
  const char* err;
};

// All steps run on the one bench, so each starts from the record the steps before it left, and
// their order is part of the test. A mismatch is reported without stopping, so after a failed step
// the later ones may fail only as a consequence.
void RunSteps(OsBench& bench, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    SCOPED_TRACE(step.commandLine);
    os_sim::OsRun run = bench.Run(step.commandLine, step.input);
    EXPECT_EQ(run.exitStatus, step.exitStatus);
    EXPECT_EQ(run.out, step.out);
    EXPECT_EQ(run.err, step.err);
  }
}

// The steps follow one record through its states. The second lock offers key 1 and is refused with
// exit status 8; the later unlock with 305419896, which is 0x12345678, then succeeds, proving the
// first key was kept. The inputs also vary in form: with and without a newline, padded with
// spaces, in hex and in decimal.
TEST(OsLifecycle, EveryAnswerHasItsLineAndExitStatus) {
  OsBench bench;
  RunSteps(bench,
           {
               {"query", "", 0, "Function 0x88 Result 0x00000000 NONE Status EFI_SUCCESS\n", ""},
               {"unlock", "0x12345678\n", 9, "Function 0x87 Result 0x20000000 NOT_LOCKED Status EFI_SUCCESS\n",
                "tessaloran-smi: unlock: the lock is not set\n"},
               {"lock", "0x12345678\n", 0, "Function 0x85 Result 0x00000000 NONE Status EFI_SUCCESS\n", ""},
               {"--cpu 1 query", "", 0, "Function 0x88 Result 0x40000000 LOCKED Status EFI_SUCCESS\n", ""},
               {"lock", "1", 8, "Function 0x85 Result 0x40000000 LOCKED Status EFI_SUCCESS\n",
                "tessaloran-smi: lock: the lock is already set; the key was kept\n"},
               {"unlock --cpu 1", "0xDEADBEEF", 10, "Function 0x87 Result 0x10000000 KEY_MISMATCH Status EFI_SUCCESS\n",
                "tessaloran-smi: unlock: the key does not match the record's; the lock stays set\n"},
               {"unlock", "  305419896  \n", 0, "Function 0x87 Result 0x00000000 NONE Status EFI_SUCCESS\n", ""},
               {"secondary set", "", 0, "Function 0x8D Result 0x00000000 NONE Status EFI_SUCCESS\n", ""},
               {"secondary clear", "", 0, "Function 0x8E Result 0x00000000 NONE Status EFI_SUCCESS\n", ""},
               {"raw 0x8D 0 0x00001234", "", 0, "Function 0x8D Result 0x00001234 0x00001234 Status EFI_SUCCESS\n", ""},
               {"raw 0x42 1 0xABCD", "", 1, "Function 0x42 Result 0x0000ABCD 0x0000ABCD Status EFI_NOT_FOUND\n",
                "tessaloran-smi: function 0x42: EFI_NOT_FOUND: no handler is registered for it\n"},
           });
  // Stops the test when there is no record, because the next line dereferences it.
  ASSERT_TRUE(bench.platform.Record());
  // Flags is 0x02, the secondary bit. "secondary clear" had removed it, so it comes from the raw
  // 0x8D call after that, which ran the same function as "secondary set". The lock bit 0x01 is
  // gone since the unlock.
  EXPECT_EQ(bench.platform.Record()->data, (std::vector<uint8_t>{0, 0, 0, 0, 0x02, 0x01}));
}

TEST(OsLifecycle, DisabledServicesAnswerUnavailableWithTheirOwnStatus) {
  // The record is locked, so a query that reached it would answer LOCKED. With the status byte
  // 0x00 the answer is bit 31 alone, 0x80000000, and Status remains EFI_SUCCESS because the call
  // itself was handled.
  OsBench bench(kLockedRecord, {0x00});
  RunSteps(bench, {
                      {"query", "", 7, "Function 0x88 Result 0x80000000 UNAVAILABLE Status EFI_SUCCESS\n",
                       "tessaloran-smi: function 0x88: UNAVAILABLE: the security status did not read 1 at boot\n"},
                      {"secondary set", "", 7, "Function 0x8D Result 0x80000000 UNAVAILABLE Status EFI_SUCCESS\n",
                       "tessaloran-smi: function 0x8D: UNAVAILABLE: the security status did not read 1 at boot\n"},
                      // raw reports the answer and leaves its bits to the caller.
                      {"raw 0x88", "", 0, "Function 0x88 Result 0x80000000 UNAVAILABLE Status EFI_SUCCESS\n", ""},
                  });
}

TEST(OsLifecycle, AFailedRecordWriteIsTheCallsErrorStatus) {
  OsBench bench;
  // Armed after the constructor has booted the platform, so the write that fails is the lock
  // call's own.
  bench.platform.Store().FailNext(VariableOperation::kSet, 1, 0);
  os_sim::OsRun run = bench.Run("lock", "7\n");
  EXPECT_EQ(run.exitStatus, 1);
  // The answer line is printed although the call failed. Result says NONE here, so a script must
  // go by the exit status or Status, not by Result alone.
  EXPECT_EQ(run.out, "Function 0x85 Result 0x00000000 NONE Status EFI_DEVICE_ERROR\n");
  EXPECT_EQ(run.err,
            "tessaloran-smi: function 0x85: EFI_DEVICE_ERROR: the driver could not read or write the record\n");
}

TEST(OsLifecycle, NothingAnsweringIsNoAnswerAfterEveryTry) {
  // No dispatcher: the driver's depex never holds, and no SMM code reads the
  // call's registers.
  OsBench bench;
  // The constructor has already booted with the dispatcher in place, so the change needs another
  // boot, and boot services must be ended again before the program runs.
  bench.platform.SetDispatcherPresent(false);
  bench.platform.Boot();
  bench.platform.ExitBootServices();
  os_sim::OsRun run = bench.Run("--tries 3 -v query");
  EXPECT_EQ(run.exitStatus, 4);
  EXPECT_EQ(run.out, "");
  // The two counts keep silence apart from contention: 3 unanswered and 0 refused give exit status
  // 4, while refusals on every try would give 5.
  EXPECT_NE(run.err.find("cpu 0, 3 SMIs (0 refused, 3 unanswered)"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("tessaloran-smi: function 0x88: no answer to 3 SMIs (RBX kept the signature): no SMI "
                         "function dispatcher at software SMI value 0xE6, or the SMI was lost\n"),
            std::string::npos)
      << run.err;
}

TEST(OsLifecycle, SoftwareSmiValueComesFromTheOptionThenTheEnvironment) {
  OsBench bench;
  // The dispatcher serves 0xE6 only: another value is nobody's call.
  EXPECT_EQ(bench.Run("--sw-smi 0xE5 query").exitStatus, 4);
  // The last argument lets setenv replace an existing value, which the second call below depends
  // on.
  ASSERT_EQ(setenv("TESSALORAN_SW_SMI", "0xE5", 1), 0);
  EXPECT_EQ(bench.Run("query").exitStatus, 4);
  // 230 is 0xE6, so this run is answered only if the option wins over the 0xE5 still in the
  // environment.
  EXPECT_EQ(bench.Run("query --sw-smi 230").exitStatus, 0);
  // The low byte of 0x1E6 is 0xE6, the value that works. A program that cut the number to a byte
  // would succeed here, so the range check is what is being tested.
  ASSERT_EQ(setenv("TESSALORAN_SW_SMI", "0x1E6", 1), 0);
  os_sim::OsRun bad = bench.Run("query");
  unsetenv("TESSALORAN_SW_SMI");
  EXPECT_EQ(bad.exitStatus, 2);
  EXPECT_EQ(bad.err, "tessaloran-smi: $TESSALORAN_SW_SMI: '0x1E6' is not a number from 0 to 0xFF\n");
  EXPECT_EQ(bench.Run("query").exitStatus, 0);
}

TEST(OsLifecycle, WithoutPortAccessNoSmiIsRaised) {
  OsBench bench;
  bench.os.SetPortAccess(false);
  // Taken after the boot in the constructor, so that only traffic caused by the run is counted
  // below.
  VariableTraffic before = bench.platform.Store().Traffic();
  os_sim::OsRun run = bench.Run("lock", "1\n");
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "tessaloran-smi: raising an SMI needs root or CAP_SYS_RAWIO (ioperm(0xB2): Operation not permitted)\n");
  // No variable was read or written, so the run ended before any handler could touch the record.
  EXPECT_EQ(bench.platform.Store().Traffic() - before, VariableTraffic{});
  EXPECT_EQ(bench.platform.State().lock, 0);
}

TEST(OsLifecycle, ACpuThePlatformLacksIsRefusedBeforeAnyCall) {
  OsBench bench;
  // The bench has two CPUs, 0 and 1, which makes 2 the first number that does not exist.
  os_sim::OsRun run = bench.Run("query --cpu 2");
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.err, "tessaloran-smi: --cpu: CPU 2 is not online or not allowed to this process\n");
}

TEST(OsLifecycle, ACallLeavesNoSignatureInItsCpusRegisters) {
  // Once the program has moved on, nothing of its call is in CPU 1's
  // registers: a later call from CPU 0 is the only one in its SMI.
  OsBench bench;
  // Nobody serves 0xE5, so the call goes unanswered and RBX still holds the signature when the SMI
  // ends. This is the case in which a leftover could stay behind on CPU 1.
  EXPECT_EQ(bench.Run("--cpu 1 --sw-smi 0xE5 --tries 1 query").exitStatus, 4);
  SmiReport report = bench.platform.Smi(0x88);
  // A signature left on CPU 1 would look like a second call in this SMI, and the dispatcher would
  // answer EFI_ACCESS_DENIED instead.
  EXPECT_EQ(report.status, EFI_SUCCESS);
}

}  // namespace
}  // namespace tessaloran::os_tests
