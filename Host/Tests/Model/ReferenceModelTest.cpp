// The model on its own, against the documented behaviour it was written
// from: when the driver and the model disagree, these say which one moved.
#include <gtest/gtest.h>

#include <numeric>

#include "KeyPermutation.h"
#include "ModelCalls.h"
#include "ReferenceModel.h"
#include "SmiContract.h"

namespace tessaloran::model_tests {
namespace {

using contract::kReleaseLock;
using contract::kSetLock;
using contract::kSetSecondary;
using model::BootCall;
using model::Call;
using model::Outcome;
using model::PlanFaultsCall;
using model::PutRecordCall;
using model::PutStatusCall;
using model::SmiCall;
using model::StoreOperation;
using model::World;

// A record's six bytes with the key already in its stored form.
std::vector<uint8_t> Record(uint32_t storedKey, uint8_t flags, uint8_t encoding) {
  return model::RecordBytes(storedKey, flags, encoding);
}

// Plays the calls in order from a fresh world and keeps only the state. The outcomes on the way
// are dropped, so a call whose status matters has to be stepped by the test itself.
World WorldAfter(const std::vector<Call>& calls) {
  return std::accumulate(calls.begin(), calls.end(), World{},
                         [](const World& world, const Call& call) { return model::Step(world, call).after; });
}

// Both variables must be in the store before the boot, because the service takes its state from
// them at load. The default status is a single byte, which lets the driver load.
World BootedOn(std::vector<uint8_t> record, std::vector<uint8_t> status = {1}) {
  return WorldAfter({PutStatusCall{std::move(status)}, PutRecordCall{std::move(record)}, BootCall{}});
}

// For example, input bit 0 stands at j = 4 in the table and so moves to output bit 3, which is
// 0x08. Input bit 4 stands at j = 0 and moves to bit 7, 0x80.
TEST(ReferenceModel, PermutedKeyBitsMoveAsTheBitTableSays) {
  // Output bit 7 - j takes input bit {4,1,2,7,0,5,6,3}[j].
  const uint8_t imageOfBit[8] = {0x08, 0x40, 0x20, 0x01, 0x80, 0x04, 0x02, 0x10};
  // Setting one bit at a time ties a failure to a single entry of the table.
  for (unsigned bit = 0; bit < 8; ++bit) {
    SCOPED_TRACE("bit " + std::to_string(bit));
    EXPECT_EQ(model::PermuteKeyByte(static_cast<uint8_t>(1u << bit)), imageOfBit[bit]);
  }
}

TEST(ReferenceModel, SetLockOnAPermutedRecordStoresTheKeyPermutedAndKeepsTheRest) {
  // Encoding 1 marks the stored key as permuted. Flags 0xF6 have the locked bit, bit 0, clear and
  // other bits set, so a write that disturbed them would show.
  World world = BootedOn(Record(0, 0xF6, 1));
  Outcome outcome = model::Step(world, SmiCall{kSetLock, 0x00000001, 0xFFFFFFFF});
  EXPECT_EQ(outcome.status, model::kSuccess);
  // The call hands over 0xFFFFFFFF as Result, so a zero here must have been put there by the
  // service.
  EXPECT_EQ(outcome.result, 0u);
  ASSERT_EQ(outcome.writes.size(), 1u);
  // The key's low byte 0x01 is stored as 0x08 and its zero bytes stay zero. The flags go from 0xF6
  // to 0xF7, the locked bit alone.
  EXPECT_EQ(outcome.writes[0].bytes, Record(0x00000008, 0xF7, 1));
  // The service holds the key as the caller gave it; only the record has the permuted form.
  EXPECT_EQ(outcome.after.service.key, 1u);
}

TEST(ReferenceModel, FailuresLeaveTheServiceStateAsEachServiceDocuments) {
  // The counts and the status are those of the last call alone. In the state, the second value is
  // the lock, the third the secondary flag and the fourth the key.
  struct Case {
    const char* name;
    std::vector<uint8_t> record;
    std::vector<Call> calls;  // the last one is checked
    model::Status status;
    uint32_t result;
    model::ServiceModel state;
    unsigned gets;
    unsigned sets;
  };
  // Stored with encoding 0 and the locked bit set, this key is loaded at boot just as it stands.
  const uint32_t heldKey = 0x1234;
  // A fault plan gives how many operations fail and how many pass first, so {kGet, 1, 1} lets one
  // read through and fails the second. A full release reads twice, first to check the key and then
  // to rewrite the record, while setting the lock reads once. The flag is the fifth byte, after
  // the four of the key, so a shorter record can never be written back.
  const std::vector<Case> cases = {
      {"set lock, write fails: lock and new key held",
       Record(0, 0, 0),
       {PlanFaultsCall{StoreOperation::kSet, 1, 0}, SmiCall{kSetLock, 7, 0}},
       model::kDeviceError,
       0,
       {true, true, false, 7},
       1,
       1},
      {"release, first read fails: state unchanged",
       Record(heldKey, 1, 0),
       {PlanFaultsCall{StoreOperation::kGet, 1, 0}, SmiCall{kReleaseLock, heldKey, 0}},
       model::kDeviceError,
       0,
       {true, true, false, heldKey},
       1,
       0},
      {"release, second read fails: record's key held",
       Record(heldKey, 1, 0),
       {PutRecordCall{Record(0x99, 1, 0)}, PlanFaultsCall{StoreOperation::kGet, 1, 1}, SmiCall{kReleaseLock, 0x99, 0}},
       model::kDeviceError,
       0,
       {true, true, false, 0x99},
       2,
       0},
      {"release, write fails: lock already clear",
       Record(heldKey, 1, 0),
       {PlanFaultsCall{StoreOperation::kSet, 1, 0}, SmiCall{kReleaseLock, heldKey, 0}},
       model::kDeviceError,
       0,
       {true, false, false, 0},
       2,
       1},
      {"release with the held key that the record no longer has",
       Record(heldKey, 1, 0),
       {PutRecordCall{Record(0x55, 0, 0)}, SmiCall{kReleaseLock, heldKey, 0}},
       model::kSuccess,
       model::kAnswerKeyMismatch,
       {true, true, false, 0x55},
       1,
       0},
      {"set secondary, read fails: flag held, Result as handed over",
       Record(0, 0, 0),
       {PlanFaultsCall{StoreOperation::kGet, 1, 0}, SmiCall{kSetSecondary, 0, 0x42}},
       model::kDeviceError,
       0x42,
       {true, false, true, 0},
       1,
       0},
      {"set secondary again after the failure: nothing to do",
       Record(0, 0, 0),
       {PlanFaultsCall{StoreOperation::kGet, 1, 0}, SmiCall{kSetSecondary, 0, 0}, SmiCall{kSetSecondary, 0, 0}},
       model::kSuccess,
       0,
       {true, false, true, 0},
       0,
       0},
      {"record missing at load: lock clear, every update fails",
       {},
       {PutRecordCall{std::nullopt}, BootCall{}, SmiCall{kSetLock, 3, 0}},
       model::kDeviceError,
       0,
       {true, true, false, 3},
       1,
       0},
      {"record too short for the flag: read but not written, lock held",
       std::vector<uint8_t>{0x78, 0x56},
       {SmiCall{kSetLock, 0x12345678, 0}},
       model::kDeviceError,
       0,
       {true, true, false, 0x12345678},
       1,
       0},
      {"record too short for the flag: release fails at the first read",
       std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12},
       {SmiCall{kSetLock, 0x12345678, 0}, SmiCall{kReleaseLock, 0x12345678, 0}},
       model::kDeviceError,
       0,
       {true, true, false, 0x12345678},
       1,
       0},
      {"five-byte record: the lock is written in five bytes",
       std::vector<uint8_t>{0, 0, 0, 0, 0},
       {SmiCall{kSetLock, 0x12345678, 0}},
       model::kSuccess,
       0,
       {true, true, false, 0x12345678},
       1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case boots a world of its own, so no fault plan or held key passes from one to the
    // next.
    World world = BootedOn(c.record);
    // Runs every call but the last. Writing i + 1 < size() avoids a subtraction that would wrap
    // around on an empty list.
    for (size_t i = 0; i + 1 < c.calls.size(); ++i) world = model::Step(world, c.calls[i]).after;
    Outcome outcome = model::Step(world, c.calls.back());
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_TRUE(outcome.after.service == c.state);
    EXPECT_EQ(outcome.gets, c.gets);
    EXPECT_EQ(outcome.sets, c.sets);
  }
}

// Flags 0x02 leave bit 0 clear, so the key 0xABCD in the record is ignored and the service holds
// 0. Flags 0x03 set bit 0 for the lock and bit 1 for the secondary flag, and both are taken.
TEST(ReferenceModel, LoadTakesTheKeyOnlyWhenTheLockedBitIsSet) {
  EXPECT_EQ(BootedOn(Record(0xABCD, 0x02, 0)).service.key, 0u);
  EXPECT_EQ(BootedOn(Record(0xABCD, 0x03, 0)).service.key, 0xABCDu);
  EXPECT_TRUE(BootedOn(Record(0xABCD, 0x03, 0)).service.secondary);
}

// Unreadable means either missing or not the expected size, here two bytes instead of one.
TEST(ReferenceModel, UnreadableSecurityStatusRefusesTheDriver) {
  for (const std::optional<std::vector<uint8_t>>& status :
       {std::optional<std::vector<uint8_t>>{}, std::optional<std::vector<uint8_t>>{{1, 0}}}) {
    // The boot is stepped apart from WorldAfter because its own outcome is what gets checked.
    Outcome outcome = model::Step(WorldAfter({PutStatusCall{status}, PutRecordCall{Record(0, 1, 0)}}), BootCall{});
    EXPECT_EQ(outcome.status, model::kUnsupported);
    EXPECT_TRUE(outcome.after.registered.empty());
    // One read means the load stopped at the status and never went on to the record, although a
    // locked one is in the store.
    EXPECT_EQ(outcome.gets, 1u);
  }
}

}  // namespace
}  // namespace tessaloran::model_tests
