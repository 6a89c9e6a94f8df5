// The lock services 0x85, 0x87 and 0x88 with the services enabled: each
// state against each function, then the sequences in which the held lock
// and the record part ways.

#include <string>

#include "DriverBench.h"

namespace tessaloran::driver_tests {
namespace {

constexpr uint32_t kHeldKey = 0x11223344u;
constexpr uint32_t kNewKey = 0xCAFEF00Du;
// Differs from kHeldKey in the last byte compared only.
constexpr uint32_t kKeyDifferingInTopByte = kHeldKey ^ 0x80000000u;
// The lock services clear Result before they answer; all ones shows any bit
// they leave behind.
constexpr uint32_t kDirtyResult = 0xFFFFFFFFu;

const FpRecord kClearRecord{0, 0};
const FpRecord kLockedRecord{kHeldKey, kFlagLocked};

struct LockTransition {
  const char* name;
  bool locked;  // the state booted into
  UINTN function;
  UINT32 argument;
  UINT32 result;
  ServiceState after;
  VariableTraffic traffic;
  FpRecord record;  // the record afterwards
};

// Rows print as their name; gtest would otherwise dump their bytes.
void PrintTo(const LockTransition& row, std::ostream* out) { *out << row.name; }

// One row a case: left as laid out, not one field a line.
// clang-format off
const LockTransition kLockTransitions[] = {
    {"ClearSetLock", false, kSetLock, kNewKey, kResultNone, {true, 1, 0, kNewKey}, {1, 1}, {kNewKey, kFlagLocked}},
    {"ClearReleaseWithRecordKey", false, kReleaseLock, 0, kResultNotLocked, {true, 0, 0, 0}, kNoTraffic,
     kClearRecord},
    {"ClearReleaseWithOtherKey", false, kReleaseLock, kNewKey, kResultNotLocked, {true, 0, 0, 0}, kNoTraffic,
     kClearRecord},
    {"ClearQuery", false, kQueryLock, kNewKey, kResultNone, {true, 0, 0, 0}, kNoTraffic, kClearRecord},
    {"LockedSetLock", true, kSetLock, kNewKey, kResultLocked, {true, 1, 0, kHeldKey}, kNoTraffic, kLockedRecord},
    {"LockedReleaseWithRecordKey", true, kReleaseLock, kHeldKey, kResultNone, {true, 0, 0, 0}, {2, 1}, kClearRecord},
    {"LockedReleaseWithOtherKey", true, kReleaseLock, kKeyDifferingInTopByte, kResultKeyMismatch,
     {true, 1, 0, kHeldKey}, {1, 0}, kLockedRecord},
    {"LockedQuery", true, kQueryLock, 0, kResultLocked, {true, 1, 0, kHeldKey}, kNoTraffic, kLockedRecord},
};
// clang-format on

class LockTransitionTest : public ::testing::TestWithParam<LockTransition> {};

TEST_P(LockTransitionTest, AnswersMovesTheStateAndTouchesTheRecordAsItShould) {
  const LockTransition& row = GetParam();
  DriverBench bench;
  bench.BootEnabled(row.locked ? kLockedRecord : kClearRecord);

  SmiReport report = bench.Call(row.function, row.argument, kDirtyResult);

  EXPECT_EQ(Status{report.status}, Status{EFI_SUCCESS});
  EXPECT_EQ(report.result, row.result);
  EXPECT_EQ(bench.platform.State(), row.after);
  EXPECT_EQ(report.traffic, row.traffic);
  EXPECT_EQ(bench.RecordBytes(), row.record.Stored());
}

INSTANTIATE_TEST_SUITE_P(LockServices, LockTransitionTest, ::testing::ValuesIn(kLockTransitions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LockServices, KeyZeroLocksAndReleasesLikeAnyOther) {
  DriverBench bench;
  bench.BootEnabled(kClearRecord);

  EXPECT_EQ(bench.Call(kSetLock, 0).result, kResultNone);
  EXPECT_EQ(bench.RecordBytes(), (FpRecord{0, kFlagLocked}.Stored()));
  EXPECT_EQ(bench.Call(kQueryLock).result, kResultLocked);
  EXPECT_EQ(bench.Call(kReleaseLock, 1).result, kResultKeyMismatch);
  EXPECT_EQ(bench.Call(kReleaseLock, 0).result, kResultNone);
  EXPECT_EQ(bench.Call(kQueryLock).result, kResultNone);
  EXPECT_EQ(bench.RecordBytes(), kClearRecord.Stored());
}

TEST(LockServices, SecondSetLockAnswersLockedAndOnlyTheFirstKeyReleases) {
  DriverBench bench;
  bench.BootEnabled(kClearRecord);

  ASSERT_EQ(bench.Call(kSetLock, kHeldKey).result, kResultNone);
  SmiReport second = bench.Call(kSetLock, kNewKey);
  EXPECT_EQ(second.result, kResultLocked);
  EXPECT_EQ(second.traffic, kNoTraffic);
  EXPECT_EQ(bench.RecordBytes(), kLockedRecord.Stored());

  EXPECT_EQ(bench.Call(kReleaseLock, kNewKey).result, kResultKeyMismatch);
  EXPECT_EQ(bench.Call(kReleaseLock, kHeldKey).result, kResultNone);
  EXPECT_EQ(bench.platform.State(), (ServiceState{true, 0, 0, 0}));
}

TEST(LockServices, WrongKeyIsRefusedEveryTimeAndAttemptsAreNotCounted) {
  DriverBench bench;
  bench.BootEnabled(kLockedRecord);

  for (uint32_t attempt = 0; attempt < 20; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    SmiReport report = bench.Call(kReleaseLock, kNewKey + attempt);
    EXPECT_EQ(report.result, kResultKeyMismatch);
    EXPECT_EQ(report.traffic, (VariableTraffic{1, 0}));
  }
  EXPECT_EQ(bench.RecordBytes(), kLockedRecord.Stored());
  EXPECT_EQ(bench.Call(kReleaseLock, kHeldKey).result, kResultNone);
}

// Another component rewrote the record while the driver runs: the key in
// the record is the one that releases, and a refused release leaves it as
// the held key.
TEST(LockServices, ReleaseWithRecordKeyThatDiffersFromHeldKey) {
  DriverBench bench;
  bench.BootEnabled(kLockedRecord);
  bench.RewriteRecord(FpRecord{kNewKey, kFlagLocked, kEncodingPermuted});

  EXPECT_EQ(bench.Call(kReleaseLock, kHeldKey).result, kResultKeyMismatch);
  EXPECT_EQ(bench.platform.State(), (ServiceState{true, 1, 0, kNewKey}));

  EXPECT_EQ(bench.Call(kReleaseLock, kNewKey).result, kResultNone);
  EXPECT_EQ(bench.platform.State(), (ServiceState{true, 0, 0, 0}));
  EXPECT_EQ(bench.RecordBytes(), (FpRecord{0, 0, kEncodingPermuted}.Stored()));
}

// The held lock decides; the record's lock bit is only its mirror.
TEST(LockServices, DecisionsRestOnTheHeldLockNotOnTheRecordBit) {
  {
    SCOPED_TRACE("held lock set, record bit cleared behind the driver");
    DriverBench bench;
    bench.BootEnabled(kLockedRecord);
    bench.RewriteRecord(FpRecord{kHeldKey, 0});

    EXPECT_EQ(bench.Call(kQueryLock).result, kResultLocked);
    EXPECT_EQ(bench.Call(kSetLock, kNewKey).result, kResultLocked);
    EXPECT_EQ(bench.Call(kReleaseLock, kHeldKey).result, kResultNone);
    EXPECT_EQ(bench.RecordBytes(), kClearRecord.Stored());
  }
  {
    SCOPED_TRACE("held lock clear, record bit set behind the driver");
    DriverBench bench;
    bench.BootEnabled(kClearRecord);
    bench.RewriteRecord(kLockedRecord);

    EXPECT_EQ(bench.Call(kQueryLock).result, kResultNone);
    EXPECT_EQ(bench.Call(kReleaseLock, kHeldKey).result, kResultNotLocked);
    EXPECT_EQ(bench.Call(kSetLock, kNewKey).result, kResultNone);
    EXPECT_EQ(bench.RecordBytes(), (FpRecord{kNewKey, kFlagLocked}.Stored()));
  }
}

}  // namespace
}  // namespace tessaloran::driver_tests
