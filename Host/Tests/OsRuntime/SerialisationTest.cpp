// One call at a time: a call that another CPU's call shared an SMI with is
// refused by the dispatcher and raised again, never run twice; a caller that
// holds the lock file keeps the next one waiting, then out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "OsBench.h"

namespace tessaloran::os_tests {
namespace {

TEST(OsSerialisation, ARefusedCallIsRaisedAgainAndRunsOnce) {
  OsBench bench;
  bench.os.ContendFrom(1, 2);
  VariableTraffic before = bench.platform.Store().Traffic();
  os_sim::OsRun run = bench.Run("-v lock", "0x12345678\n");
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "Function 0x85 Result 0x00000000 NONE Status EFI_SUCCESS\n");
  EXPECT_NE(run.err.find("cpu 0, 3 SMIs (2 refused, 0 unanswered)"), std::string::npos) << run.err;
  EXPECT_EQ(bench.platform.Store().Traffic() - before, (VariableTraffic{1, 1}));
  // The pauses between the tries grow: 200 us, then 400 us, each with up to
  // as much again of jitter.
  EXPECT_GE(bench.os.Paused(), std::chrono::microseconds(600));
  EXPECT_LT(bench.os.Paused(), std::chrono::microseconds(1200));
}

TEST(OsSerialisation, RefusedOnEveryTryIsItsOwnExitStatus) {
  OsBench bench;
  bench.os.ContendFrom(1, 100);
  os_sim::OsRun run = bench.Run("--tries 4 lock", "1\n");
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "tessaloran-smi: function 0x85: EFI_ACCESS_DENIED on all 4 SMIs: another CPU raised a call in the same "
            "SMI each time\n");
  EXPECT_EQ(bench.platform.State().lock, 0);
}

TEST(OsSerialisation, AHeldLockFileKeepsTheCallOut) {
  OsBench bench;
  int holder = open(bench.os.LockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  VariableTraffic before = bench.platform.Store().Traffic();
  os_sim::OsRun run = bench.Run("lock", "1\n");
  EXPECT_EQ(run.exitStatus, 6);
  EXPECT_EQ(run.err, "tessaloran-smi: another caller has held " + bench.os.LockFile().string() + " for 5000 ms\n");
  EXPECT_EQ(bench.platform.Store().Traffic() - before, VariableTraffic{});

  close(holder);
  EXPECT_EQ(bench.Run("lock", "1\n").exitStatus, 0);
}

TEST(OsSerialisation, ALockFileThatIsASymbolicLinkIsNotFollowed) {
  OsBench bench;
  std::filesystem::path target = bench.os.LockFile().parent_path() / "elsewhere";
  std::filesystem::create_symlink(target, bench.os.LockFile());
  os_sim::OsRun run = bench.Run("query");
  EXPECT_EQ(run.exitStatus, 6);
  EXPECT_NE(run.err.find("cannot open the lock file"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace tessaloran::os_tests
