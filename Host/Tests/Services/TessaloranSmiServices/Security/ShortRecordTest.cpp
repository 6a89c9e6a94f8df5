// The record variable can be written from outside SMM with any size. The
// driver reads it into a six-byte buffer that it zeroes first and takes as a
// record only what holds the whole key and Flags: five bytes (no Encoding
// byte, so the key is plain) or six. Any other size counts as a failed read,
// so no service reports a lock, a key or a flag that the write-back could not
// store. Run under valgrind memcheck (the valgrind pass does), these tests
// also show that no service at any record size from 0 to 8 bytes makes a
// decision on, or writes out, a byte that nothing defined.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "SimulatedPlatform.h"
#include "SmiContract.h"

namespace tessaloran {
namespace {

using contract::kRecordMinimumSize;
using contract::kRecordSize;
using contract::kResultLocked;
using contract::kResultUnavailable;

// The sizes the driver takes as a record.
bool Readable(size_t size) { return size >= kRecordMinimumSize && size <= kRecordSize; }

// A locked record with the secondary flag set and the permuted encoding, and
// two bytes more than a record holds; each case takes a prefix.
const std::vector<uint8_t> kLongRecord = {0x78, 0x56, 0x34, 0x12, 0x03, 0x01, 0xA5, 0x5A};

struct Call {
  UINTN function;
  UINT32 argument;
};

// The first `size` bytes of the long record.
std::vector<uint8_t> RecordOfSize(size_t size) {
  return {kLongRecord.begin(), kLongRecord.begin() + static_cast<std::ptrdiff_t>(size)};
}

// Every service, in an order that takes the lock both ways and the flag both
// ways whatever the record held at load; `heldKey` is the key the load found,
// which releases a lock the record brought.
std::vector<Call> Lifecycle(UINT32 heldKey) {
  return {{0x88, 0}, {0x87, ~heldKey},   {0x87, heldKey}, {0x85, 0x0BADC0DE}, {0x88, 0}, {0x85, 0},
          {0x87, 0}, {0x87, 0x0BADC0DE}, {0x8D, 0},       {0x8E, 0},          {0x8D, 0}, {0x88, 0}};
}

class ShortRecordTest : public ::testing::TestWithParam<size_t> {
 protected:
  static std::vector<uint8_t> Bytes() { return RecordOfSize(GetParam()); }
  // A record of no bytes only a damaged store could hold.
  void LayDownRecord() { GetParam() == 0 ? platform_.LayDownDamagedRecord(Bytes()) : platform_.SetRecord(Bytes()); }

  SimulatedPlatform platform_;
};

TEST_P(ShortRecordTest, EveryServiceWritesBackTheSizeItReadOrNothing) {
  const size_t size = GetParam();
  platform_.SetSecurityStatus(std::vector<uint8_t>{1});
  LayDownRecord();
  platform_.Core().SetCalloutAction(CalloutAction::kRecord);
  BootReport boot = platform_.Boot();
  ASSERT_EQ(boot.status, EFI_SUCCESS);
  ASSERT_EQ(boot.registered.size(), 5u);

  // A record the driver cannot take loads as unlocked, as a missing one does.
  ServiceState loaded = platform_.State();
  EXPECT_TRUE(loaded.enabled);
  EXPECT_EQ(loaded.lock, Readable(size) ? 1 : 0);
  EXPECT_EQ(loaded.secondary, Readable(size) ? 1 : 0);

  size_t writesBefore = platform_.Store().Writes().size();
  for (const Call& call : Lifecycle(loaded.key)) {
    SCOPED_TRACE("function " + std::to_string(call.function));
    SmiReport report = platform_.Smi(call.function, call.argument);
    ASSERT_TRUE(report.registered);
    EXPECT_TRUE(report.status == EFI_SUCCESS || report.status == EFI_DEVICE_ERROR) << report.status;
    EXPECT_EQ(report.result & kResultUnavailable, 0u);
    if (!Readable(size)) {
      // Every read is refused, so nothing is ever written, and a service
      // that went as far as the record says so.
      EXPECT_EQ(report.traffic.sets, 0u);
      if (report.traffic.gets > 0) {
        EXPECT_EQ(report.status, EFI_DEVICE_ERROR);
      }
    }
  }

  const std::vector<VariableWrite>& writes = platform_.Store().Writes();
  for (size_t index = writesBefore; index < writes.size(); ++index) {
    SCOPED_TRACE("write " + std::to_string(index - writesBefore));
    EXPECT_EQ(writes[index].data.size(), size);
    EXPECT_EQ(writes[index].attributes, kDefaultVariableAttributes);
  }
  std::optional<Variable> record = platform_.Record();
  ASSERT_TRUE(record.has_value()) << "the record was deleted";
  EXPECT_EQ(record->data.size(), size);
  if (Readable(size)) {
    // The lifecycle ends with the lock released and the secondary flag set.
    EXPECT_GT(writes.size(), writesBefore);
    EXPECT_EQ(record->data[4], 0x02);
    if (size == kRecordSize) {
      EXPECT_EQ(record->data[5], 0x01);
    }
  } else {
    EXPECT_EQ(writes.size(), writesBefore);
    EXPECT_EQ(record->data, Bytes());
  }
  EXPECT_TRUE(platform_.Core().Callouts().empty());
}

// The same sizes with the service disabled: the load still reads the record.
TEST_P(ShortRecordTest, DisabledServiceLoadsAnySizeAndAnswersUnavailable) {
  platform_.SetSecurityStatus(std::vector<uint8_t>{0});
  LayDownRecord();
  ASSERT_EQ(platform_.Boot().status, EFI_SUCCESS);
  for (const Call& call : Lifecycle(platform_.State().key)) {
    SCOPED_TRACE("function " + std::to_string(call.function));
    SmiReport report = platform_.Smi(call.function, call.argument);
    EXPECT_EQ(report.status, EFI_SUCCESS);
    EXPECT_EQ(report.result, kResultUnavailable);
    EXPECT_EQ(report.traffic.sets, 0u);
  }
  EXPECT_EQ(platform_.Record()->data, Bytes());
}

INSTANTIATE_TEST_SUITE_P(RecordSizes, ShortRecordTest, ::testing::Range<size_t>(0, 9),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::to_string(info.param) + "Bytes";
                         });

// A record of one to four bytes cannot hold the lock flag (and below four
// bytes not the whole key). Setting the lock on it once answered success and
// stored a cut key without the flag, so the next boot came up unlocked and a
// shorter key released it. Now the lock is refused as a failed write: the
// held state changes first, as after any failed update, but the record is
// not touched and the caller is told.
class RecordTooShortForTheLockTest : public ::testing::TestWithParam<size_t> {};

TEST_P(RecordTooShortForTheLockTest, SetLockAnswersDeviceErrorAndWritesNothing) {
  const std::vector<uint8_t> bytes(kLongRecord.begin(), kLongRecord.begin() + static_cast<std::ptrdiff_t>(GetParam()));
  SimulatedPlatform platform;
  platform.SetSecurityStatus(std::vector<uint8_t>{1});
  platform.SetRecord(bytes);
  ASSERT_EQ(platform.Boot().status, EFI_SUCCESS);
  ASSERT_EQ(platform.State().lock, 0);

  SmiReport lock = platform.Smi(0x85, 0x12345678);
  EXPECT_EQ(lock.status, EFI_DEVICE_ERROR);
  EXPECT_EQ(lock.result, 0u);
  EXPECT_EQ(lock.traffic.sets, 0u);
  EXPECT_EQ(platform.Smi(0x88).result, kResultLocked) << "the held state changes before the record is touched";

  // The key's low bytes, all a two-byte record could have kept, release
  // nothing; nor does the whole key: the record cannot be read.
  for (UINT32 key : {0x00005678u, 0x12345678u}) {
    SCOPED_TRACE(key);
    SmiReport release = platform.Smi(0x87, key);
    EXPECT_EQ(release.status, EFI_DEVICE_ERROR);
    EXPECT_EQ(release.traffic.sets, 0u);
    EXPECT_EQ(platform.Smi(0x88).result, kResultLocked);
  }

  // The secondary flag has nowhere to go either.
  SmiReport secondary = platform.Smi(0x8D);
  EXPECT_EQ(secondary.status, EFI_DEVICE_ERROR);
  EXPECT_EQ(secondary.traffic.sets, 0u);

  EXPECT_EQ(platform.Record()->data, bytes);
  ASSERT_EQ(platform.Boot().status, EFI_SUCCESS);
  EXPECT_EQ(platform.State().lock, 0) << "the next boot finds what the failed call said: no lock";
}

INSTANTIATE_TEST_SUITE_P(RecordSizes, RecordTooShortForTheLockTest, ::testing::Range<size_t>(1, kRecordMinimumSize),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::to_string(info.param) + "Bytes";
                         });

// Five bytes hold the whole key and Flags; the missing Encoding byte reads as
// plain at every read, and every rewrite keeps five bytes, so the lock and
// its key survive a boot exactly as they were reported.
TEST(FiveByteRecord, HoldsTheLockAndItsPlainKeyAcrossABoot) {
  SimulatedPlatform platform;
  platform.SetSecurityStatus(std::vector<uint8_t>{1});
  platform.SetRecord(std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x80});
  ASSERT_EQ(platform.Boot().status, EFI_SUCCESS);

  SmiReport lock = platform.Smi(0x85, 0x12345678);
  EXPECT_EQ(lock.status, EFI_SUCCESS);
  EXPECT_EQ(lock.result, 0u);
  EXPECT_EQ(platform.Record()->data, (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12, 0x81}));

  ASSERT_EQ(platform.Boot().status, EFI_SUCCESS);
  EXPECT_EQ(platform.State().lock, 1);
  EXPECT_EQ(platform.State().key, 0x12345678u);
  EXPECT_EQ(platform.Smi(0x87, 0x00005678).result, 0x10000000u);
  SmiReport release = platform.Smi(0x87, 0x12345678);
  EXPECT_EQ(release.status, EFI_SUCCESS);
  EXPECT_EQ(release.result, 0u);
  EXPECT_EQ(platform.Record()->data, (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x80}));
}

}  // namespace
}  // namespace tessaloran
