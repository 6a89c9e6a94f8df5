// The services when the variable store fails them: what each answers, what
// it leaves in the held state, and how the next calls behave after it.

#include <string>

#include "DriverBench.h"

namespace tessaloran::driver_tests {
namespace {

constexpr uint32_t kBootKey = 0x11223344u;
constexpr uint32_t kRecordKey = 0x55667788u;  // written behind the driver's back
constexpr uint32_t kNewKey = 0xCAFEF00Du;
constexpr uint32_t kDirtyResult = 0xFFFFFFFFu;
constexpr uint32_t kIncomingResult = 0x12345678u;

struct ServiceFailure {
  const char* name;
  FpRecord booted;
  FpRecord current;  // the record when the call comes in
  VariableOperation failing;
  unsigned succeedingFirst;  // calls of that operation that succeed before the failure
  UINTN function;
  UINT32 argument;
  UINT32 incoming;
  UINT32 result;
  ServiceState after;
  VariableTraffic traffic;
};

// Rows print as their name; gtest would otherwise dump their bytes.
void PrintTo(const ServiceFailure& row, std::ostream* out) { *out << row.name; }

const FpRecord kClear{0, 0};
const FpRecord kLockedAtBoot{kBootKey, kFlagLocked};
const FpRecord kLockedSinceBoot{kRecordKey, kFlagLocked};
const FpRecord kLockedSecondary{kBootKey, kFlagLocked | kFlagSecondary};

// One row a case: left as laid out, not one field a line.
// clang-format off
const ServiceFailure kServiceFailures[] = {
    // The new lock is held before the record is touched.
    {"SetLockReadFails", kClear, kClear, VariableOperation::kGet, 0, kSetLock, kNewKey, kDirtyResult, kResultNone,
     {true, 1, 0, kNewKey}, {1, 0}},
    {"SetLockWriteFails", kClear, kClear, VariableOperation::kSet, 0, kSetLock, kNewKey, kDirtyResult, kResultNone,
     {true, 1, 0, kNewKey}, {1, 1}},
    // Release reads the record twice: the key check, then the update.
    {"ReleaseFirstReadFails", kLockedAtBoot, kLockedSinceBoot, VariableOperation::kGet, 0, kReleaseLock, kRecordKey,
     kDirtyResult, kResultNone, {true, 1, 0, kBootKey}, {1, 0}},
    {"ReleaseSecondReadFails", kLockedAtBoot, kLockedSinceBoot, VariableOperation::kGet, 1, kReleaseLock, kRecordKey,
     kDirtyResult, kResultNone, {true, 1, 0, kRecordKey}, {2, 0}},
    {"ReleaseWriteFails", kLockedAtBoot, kLockedSinceBoot, VariableOperation::kSet, 0, kReleaseLock, kRecordKey,
     kDirtyResult, kResultNone, {true, 0, 0, 0}, {2, 1}},
    // The flag services keep Result as they found it, failure or not.
    {"SetSecondaryReadFails", kLockedAtBoot, kLockedAtBoot, VariableOperation::kGet, 0, kSetSecondary, 0,
     kIncomingResult, kIncomingResult, {true, 1, 1, kBootKey}, {1, 0}},
    {"SetSecondaryWriteFails", kLockedAtBoot, kLockedAtBoot, VariableOperation::kSet, 0, kSetSecondary, 0,
     kIncomingResult, kIncomingResult, {true, 1, 1, kBootKey}, {1, 1}},
    {"ClearSecondaryReadFails", kLockedSecondary, kLockedSecondary, VariableOperation::kGet, 0, kClearSecondary, 0,
     kIncomingResult, kIncomingResult, {true, 1, 0, kBootKey}, {1, 0}},
    {"ClearSecondaryWriteFails", kLockedSecondary, kLockedSecondary, VariableOperation::kSet, 0, kClearSecondary, 0,
     kIncomingResult, kIncomingResult, {true, 1, 0, kBootKey}, {1, 1}},
};
// clang-format on

class ServiceFailureTest : public ::testing::TestWithParam<ServiceFailure> {};

TEST_P(ServiceFailureTest, ReturnsDeviceErrorAndLeavesTheStateItReachedAndTheRecordAsItWas) {
  const ServiceFailure& row = GetParam();
  DriverBench bench;
  bench.BootEnabled(row.booted);
  bench.RewriteRecord(row.current);
  bench.platform.Store().FailNext(row.failing, 1, row.succeedingFirst);

  SmiReport report = bench.Call(row.function, row.argument, row.incoming);

  EXPECT_EQ(Status{report.status}, Status{EFI_DEVICE_ERROR});
  EXPECT_EQ(report.result, row.result);
  EXPECT_EQ(bench.platform.State(), row.after);
  EXPECT_EQ(report.traffic, row.traffic);
  EXPECT_EQ(bench.RecordBytes(), row.current.Stored());
}

INSTANTIATE_TEST_SUITE_P(Services, ServiceFailureTest, ::testing::ValuesIn(kServiceFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// After a failed set the driver holds the lock although the record does not
// say so; a release then goes by the record's key, which is still 0.
TEST(Services, LockHeldAfterAFailedSetLockAndReleasedWithTheRecordKey) {
  DriverBench bench;
  bench.BootEnabled(kClear);
  bench.platform.Store().FailNext(VariableOperation::kSet, 1);
  ASSERT_EQ(Status{bench.Call(kSetLock, kNewKey).status}, Status{EFI_DEVICE_ERROR});

  EXPECT_EQ(bench.Call(kQueryLock).result, kResultLocked);
  EXPECT_EQ(bench.Call(kSetLock, kBootKey).result, kResultLocked);
  EXPECT_EQ(bench.RecordBytes(), kClear.Stored());

  EXPECT_EQ(bench.Call(kReleaseLock, kNewKey).result, kResultKeyMismatch);
  EXPECT_EQ(bench.platform.State(), (ServiceState{true, 1, 0, 0}));
  SmiReport release = bench.Call(kReleaseLock, 0);
  EXPECT_EQ(Status{release.status}, Status{EFI_SUCCESS});
  EXPECT_EQ(release.result, kResultNone);
  EXPECT_EQ(bench.Call(kQueryLock).result, kResultNone);
}

TEST(Services, RepeatOfAFailedSecondaryFlagUpdateDoesNothingUntilTheOppositeRuns) {
  DriverBench bench;
  bench.BootEnabled(kClear);
  bench.platform.Store().FailNext(VariableOperation::kSet, 1);
  ASSERT_EQ(Status{bench.Call(kSetSecondary).status}, Status{EFI_DEVICE_ERROR});

  SmiReport repeat = bench.Call(kSetSecondary);
  EXPECT_EQ(Status{repeat.status}, Status{EFI_SUCCESS});
  EXPECT_EQ(repeat.traffic, kNoTraffic);
  EXPECT_EQ(bench.RecordBytes(), kClear.Stored());

  EXPECT_EQ(Status{bench.Call(kClearSecondary).status}, Status{EFI_SUCCESS});
  SmiReport set = bench.Call(kSetSecondary);
  EXPECT_EQ(Status{set.status}, Status{EFI_SUCCESS});
  EXPECT_EQ(set.traffic, (VariableTraffic{1, 1}));
  EXPECT_EQ(bench.RecordBytes(), (FpRecord{0, kFlagSecondary}.Stored()));
}

// The driver never creates the record: without it every call that reaches
// the record fails, for as long as it stays missing.
TEST(Services, MissingRecordFailsEveryUpdateAndIsNeverCreated) {
  DriverBench bench;
  bench.Boot(std::vector<uint8_t>{1}, std::nullopt);
  const size_t mark = bench.WriteMark();

  const UINTN updates[] = {kSetLock, kReleaseLock, kSetSecondary, kClearSecondary, kSetSecondary};
  for (UINTN function : updates) {
    SCOPED_TRACE("function " + std::to_string(function));
    SmiReport report = bench.Call(function, 0);
    EXPECT_EQ(Status{report.status}, Status{EFI_DEVICE_ERROR});
    EXPECT_EQ(report.traffic, (VariableTraffic{1, 0}));
  }
  EXPECT_EQ(bench.Call(kQueryLock).result, kResultLocked);
  EXPECT_TRUE(bench.WritesSince(mark).empty());
  EXPECT_FALSE(bench.platform.Record().has_value());
}

// Written back as read, a record of no bytes or without attributes would be
// deleted: the driver refuses the update instead and the variable stays.
TEST(Services, RecordWithoutDataOrAttributesFailsEveryUpdateAndIsNeverDeleted) {
  struct Unwritable {
    const char* name;
    std::vector<uint8_t> bytes;
    UINT32 attributes;
    std::vector<UINTN> updates;  // each reaches the write-back
  };
  const Unwritable cases[] = {
      {"no bytes", {}, kDefaultVariableAttributes, {kSetSecondary, kClearSecondary, kSetLock, kReleaseLock}},
      {"no attributes, locked with key 0",
       {0, 0, 0, 0, kFlagLocked, 0},
       0,
       {kSetSecondary, kClearSecondary, kReleaseLock, kReleaseLock}},
  };
  for (const Unwritable& record : cases) {
    SCOPED_TRACE(record.name);
    DriverBench bench;
    bench.platform.SetSecurityStatus(std::vector<uint8_t>{1});
    // Upstream's store never holds such a record; a damaged one might.
    bench.platform.LayDownDamagedRecord(record.bytes, record.attributes);
    ASSERT_EQ(Status{bench.platform.Boot().status}, Status{EFI_SUCCESS});
    const size_t mark = bench.WriteMark();

    for (UINTN function : record.updates) {
      SCOPED_TRACE("function " + std::to_string(function));
      SmiReport report = bench.Call(function, 0);
      EXPECT_EQ(Status{report.status}, Status{EFI_DEVICE_ERROR});
    }
    EXPECT_TRUE(bench.WritesSince(mark).empty());
    EXPECT_EQ(bench.platform.Record(), (Variable{record.attributes, record.bytes}));
  }
}

// Upstream's GetVariable answers a record longer than the six-byte buffer
// with EFI_BUFFER_TOO_SMALL and, as on success, the record's size and
// attributes. A service that went on to write back would pass both on and
// read past its buffer (the sanitized build reports it); the record bytes
// and the write log show that none does.
TEST(Services, RecordLongerThanTheBufferIsNeverWrittenBack) {
  struct Update {
    FpRecord booted;
    UINTN function;
    UINT32 argument;
  };
  const Update updates[] = {
      {kClear, kSetLock, kNewKey},
      {kLockedAtBoot, kReleaseLock, kBootKey},
      {kClear, kSetSecondary, 0},
      {kLockedSecondary, kClearSecondary, 0},
  };
  for (size_t size : {size_t{7}, size_t{8}, size_t{64}, size_t{914}}) {
    for (bool atRuntime : {false, true}) {
      for (const Update& update : updates) {
        SCOPED_TRACE(std::to_string(size) + " bytes, function " + std::to_string(update.function) +
                     (atRuntime ? ", at runtime" : ""));
        DriverBench bench;
        bench.BootEnabled(update.booted);
        if (atRuntime) bench.platform.ExitBootServices();
        std::vector<uint8_t> longer = update.booted.Stored();
        longer.resize(size, 0xA5);
        bench.platform.SetRecord(longer);
        const size_t mark = bench.WriteMark();

        SmiReport report = bench.Call(update.function, update.argument);

        EXPECT_EQ(Status{report.status}, Status{EFI_DEVICE_ERROR});
        EXPECT_EQ(report.traffic.sets, 0u);
        EXPECT_TRUE(bench.WritesSince(mark).empty());
        EXPECT_EQ(bench.RecordBytes(), longer);
      }
    }
  }
}

}  // namespace
}  // namespace tessaloran::driver_tests
