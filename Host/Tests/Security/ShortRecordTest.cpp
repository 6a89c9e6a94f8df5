// The record variable can be written from outside SMM with any size. The
// driver reads it into a six-byte buffer that it zeroes first, so a short
// record leaves defined bytes behind it, and writes back only the size it
// read. Run under valgrind memcheck (the valgrind pass does), these tests
// show that no service at any record size from 0 to 8 bytes makes a decision
// on, or writes out, a byte that nothing defined.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "SimulatedPlatform.h"

namespace tessaloran {
namespace {

constexpr size_t kRecordSize = 6;
constexpr UINT32 kResultUnavailable = 0x80000000;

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

TEST_P(ShortRecordTest, EveryServiceWritesBackOnlyTheSizeItRead) {
  const size_t size = GetParam();
  platform_.SetSecurityStatus(std::vector<uint8_t>{1});
  LayDownRecord();
  platform_.Core().SetCalloutAction(CalloutAction::kRecord);
  BootReport boot = platform_.Boot();
  ASSERT_EQ(boot.status, EFI_SUCCESS);
  ASSERT_EQ(boot.registered.size(), 5u);

  // A record too short to hold the flags loads as unlocked; one too long
  // for the buffer fails to read and loads as unlocked too.
  ServiceState loaded = platform_.State();
  EXPECT_TRUE(loaded.enabled);
  EXPECT_EQ(loaded.lock, (size == 5 || size == 6) ? 1 : 0);
  EXPECT_EQ(loaded.secondary, (size == 5 || size == 6) ? 1 : 0);

  size_t writesBefore = platform_.Store().Writes().size();
  for (const Call& call : Lifecycle(loaded.key)) {
    SCOPED_TRACE("function " + std::to_string(call.function));
    SmiReport report = platform_.Smi(call.function, call.argument);
    ASSERT_TRUE(report.registered);
    EXPECT_TRUE(report.status == EFI_SUCCESS || report.status == EFI_DEVICE_ERROR) << report.status;
    EXPECT_EQ(report.result & kResultUnavailable, 0u);
    if (size > kRecordSize) {
      // Every read is refused, so nothing is ever written.
      EXPECT_EQ(report.traffic.sets, 0u);
    }
  }

  const std::vector<VariableWrite>& writes = platform_.Store().Writes();
  for (size_t index = writesBefore; index < writes.size(); ++index) {
    SCOPED_TRACE("write " + std::to_string(index - writesBefore));
    EXPECT_EQ(writes[index].data.size(), size);
    EXPECT_EQ(writes[index].attributes, kDefaultVariableAttributes);
  }
  // Whatever its size, the record is still there with that size: a write of
  // no data would have deleted it.
  std::optional<Variable> record = platform_.Record();
  ASSERT_TRUE(record.has_value()) << "the record was deleted";
  EXPECT_EQ(record->data.size(), size);
  if (size == 0) {
    EXPECT_EQ(writes.size(), writesBefore);
  }
  if (size > 0 && size <= kRecordSize) {
    // The lifecycle ends with the lock released and the secondary flag set.
    EXPECT_GT(writes.size(), writesBefore);
    if (size > 4) {
      EXPECT_EQ(record->data[4], 0x02);
    }
    if (size > 5) {
      EXPECT_EQ(record->data[5], 0x01);
    }
  }
  if (size > kRecordSize) {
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

}  // namespace
}  // namespace tessaloran
