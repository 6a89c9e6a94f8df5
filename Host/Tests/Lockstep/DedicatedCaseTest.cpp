// Corners a random walk reaches rarely or never, each run in lockstep with
// the model: every security-status value and size, every Encoding value,
// records of every length from 0 to 8 bytes, a record of every attribute
// value before and after ExitBootServices, a record without attributes, a
// platform missing one of the driver's protocols (its depex honoured or
// not), the operating system's writes on protected and open boards, each
// failure of the store at each point of each function, and SMIs
// for numbers nobody registered; each before and after ExitBootServices.
#include <algorithm>
#include <iterator>
#include <numeric>
#include <string>
#include <variant>

#include "DifferentialBench.h"
#include "KeyPermutation.h"

namespace tessaloran::differential_tests {
namespace {

// After a boot: every function once, the lock set, released with the right
// key after a wrong one, and both flag moves, so that the whole surface runs
// on whatever the store held.
std::vector<Call> EveryFunctionAfterBoot(std::vector<Call> prefix, uint32_t key) {
  std::vector<Call> calls = {
      BootCall{},
      SmiCall{kQueryLock, 0, 0xFFFFFFFF},
      SmiCall{kSetSecondary, 0, 0x00000123},
      SmiCall{kReleaseLock, key, 0},
      SmiCall{kSetLock, key, 0x5A5A5A5A},
      SmiCall{kQueryLock, 0, 0},
      SmiCall{kReleaseLock, key ^ 1, 0},
      SmiCall{kReleaseLock, key, 0},
      SmiCall{kClearSecondary, 0, 0x80000000},
      SmiCall{kSetLock, ~key, 0},
      BootCall{},
      SmiCall{kQueryLock, 0, 0},
      SmiCall{kReleaseLock, ~key, 0},
  };
  prefix.insert(prefix.end(), calls.begin(), calls.end());
  return prefix;
}

// The same calls with an ExitBootServices after every boot, as an operating
// system's SMIs meet the driver.
std::vector<Call> AtRuntime(const std::vector<Call>& calls) {
  std::vector<Call> atRuntime;
  for (const Call& call : calls) {
    atRuntime.push_back(call);
    if (std::holds_alternative<BootCall>(call)) atRuntime.push_back(ExitBootServicesCall{});
  }
  return atRuntime;
}

// Each case runs twice: as a boot leaves the platform, and after an
// ExitBootServices that follows every boot, where an operating system's
// SMIs meet the driver.
::testing::AssertionResult AgreesInBothPhases(lockstep::LockstepBench& bench, const std::vector<Call>& sequence) {
  ::testing::AssertionResult atBoot = Agrees(bench, sequence);
  if (!atBoot) return atBoot;
  ::testing::AssertionResult atRuntime = Agrees(bench, AtRuntime(sequence));
  if (!atRuntime) return atRuntime << "\n(with an ExitBootServices after every boot)";
  return atRuntime;
}

TEST(DedicatedCases, EverySecurityStatusValue) {
  lockstep::LockstepBench bench;
  for (unsigned value = 0; value < 256; ++value) {
    SCOPED_TRACE("status value " + std::to_string(value));
    std::vector<Call> sequence = EveryFunctionAfterBoot(
        {PutStatusCall{std::vector<uint8_t>{static_cast<uint8_t>(value)}}, PutRecordCall{Record(7, 0, 0)}}, 7);
    EXPECT_TRUE(AgreesInBothPhases(bench, sequence));
  }
}

TEST(DedicatedCases, SecurityStatusOfEverySizeUpToEightBytes) {
  lockstep::LockstepBench bench;
  for (size_t size = 0; size <= 8; ++size) {
    for (uint8_t first : {uint8_t{0}, uint8_t{1}}) {
      SCOPED_TRACE("status of " + std::to_string(size) + " bytes starting " + std::to_string(first));
      std::vector<uint8_t> status(size, 0);
      if (size > 0) status[0] = first;
      EXPECT_TRUE(AgreesInBothPhases(
          bench, EveryFunctionAfterBoot({PutStatusCall{status}, PutRecordCall{Record(0, 0, 0)}}, 0)));
    }
  }
  EXPECT_TRUE(AgreesInBothPhases(
      bench, EveryFunctionAfterBoot({PutStatusCall{std::nullopt}, PutRecordCall{Record(0, 1, 0)}}, 0)));
}

TEST(DedicatedCases, EveryEncodingValueThroughALockCycleAndAReboot) {
  lockstep::LockstepBench bench;
  constexpr uint32_t kPlainKey = 0xA1B2C3D4;
  for (unsigned encoding = 0; encoding < 256; ++encoding) {
    SCOPED_TRACE("encoding " + std::to_string(encoding));
    uint32_t stored = model::TranslateKey(kPlainKey, static_cast<uint8_t>(encoding));
    for (uint8_t flags : {uint8_t{0x01}, uint8_t{0xFE}, uint8_t{0x03}}) {
      std::vector<Call> sequence = EveryFunctionAfterBoot(
          {Enabled(), PutRecordCall{Record(stored, flags, static_cast<uint8_t>(encoding))}}, kPlainKey);
      EXPECT_TRUE(AgreesInBothPhases(bench, sequence));
    }
  }
}

TEST(DedicatedCases, RecordsOfEveryLengthFromNoneToEightBytes) {
  lockstep::LockstepBench bench;
  const std::vector<uint8_t> full = {0x11, 0x22, 0x33, 0x44, 0xFF, 0x01, 0x77, 0x88};
  for (size_t size = 0; size <= full.size(); ++size) {
    SCOPED_TRACE("record of " + std::to_string(size) + " bytes");
    std::vector<uint8_t> bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
    // At load, and laid down again behind the running driver's back.
    EXPECT_TRUE(AgreesInBothPhases(bench, EveryFunctionAfterBoot({Enabled(), PutRecordCall{bytes}}, 0x44332211)));
    EXPECT_TRUE(AgreesInBothPhases(
        bench, {Enabled(), PutRecordCall{Record(0, 1, 0)}, BootCall{}, PutRecordCall{bytes},
                SmiCall{kReleaseLock, 0x44332211, 0}, SmiCall{kReleaseLock, 0, 0}, PutRecordCall{bytes},
                SmiCall{kSetLock, 9, 0}, PutRecordCall{bytes}, SmiCall{kSetSecondary, 0, 0}, PutRecordCall{bytes},
                SmiCall{kClearSecondary, 0, 0}, SmiCall{kQueryLock, 0, 0}}));
  }
}

// Every attribute the record could be laid down with, each meeting the
// variable service's rules on the driver's write-back: hidden or
// write-protected at runtime, lost at reset, refused as an authenticated
// write, a reserved bit. The record is laid down after the boot too, as
// another component would, since a volatile one does not outlive a reset.
TEST(DedicatedCases, RecordOfEveryAttributeValueBeforeAndAfterExitBootServices) {
  lockstep::LockstepBench bench;
  std::vector<uint32_t> attributes(0x80);
  std::iota(attributes.begin(), attributes.end(), 0);
  attributes.insert(attributes.end(), {0x87, 0x107, 0x80000007});
  for (uint32_t value : attributes) {
    SCOPED_TRACE("record attributes " + std::to_string(value));
    PutRecordCall locked{Record(0x0B0B, 0x01, 1), value};
    std::vector<Call> atLoad = EveryFunctionAfterBoot({Enabled(), locked}, 0x0B0B);
    std::vector<Call> behindTheDriver = {Enabled(), PutRecordCall{Record(0, 0, 0)}, BootCall{}, locked};
    std::vector<Call> calls = EveryFunctionAfterBoot({}, 0x0B0B);
    behindTheDriver.insert(behindTheDriver.end(), calls.begin() + 1, calls.end());
    for (const std::vector<Call>& sequence : {atLoad, behindTheDriver}) {
      EXPECT_TRUE(AgreesInBothPhases(bench, sequence));
    }
  }
}

TEST(DedicatedCases, RecordWithoutDataOrAttributesIsNeverWrittenBack) {
  lockstep::LockstepBench bench;
  EXPECT_TRUE(AgreesInBothPhases(bench, EveryFunctionAfterBoot({Enabled(), PutRecordCall{Record(5, 0, 0), 0}}, 5)));
}

// Without one of its protocols the driver is never started where its depex
// is honoured, and its entry point fails where it is not; either way no
// function answers until a boot with both.
TEST(DedicatedCases, PlatformWithoutOneOfTheDriversProtocols) {
  lockstep::LockstepBench bench;
  const BootCall boots[] = {
      {false, true, false}, {true, false, false}, {false, false, false},
      {false, true, true},  {true, false, true},  {false, false, true},
  };
  for (const BootCall& boot : boots) {
    SCOPED_TRACE(std::string(boot.dispatcherPresent ? "" : "no dispatcher ") +
                 (boot.variableServicePresent ? "" : "no variable service ") +
                 (boot.depexIgnored ? "depex ignored" : "depex honoured"));
    std::vector<Call> sequence = {Enabled(), PutRecordCall{Record(3, 1, 0)}, BootCall{}, SmiCall{kSetSecondary, 0, 0},
                                  boot};
    std::transform(kFiveFunctions.begin(), kFiveFunctions.end(), std::back_inserter(sequence), [](uint64_t function) {
      return SmiCall{function, 3, 0};
    });
    sequence.push_back(BootCall{true, true, boot.depexIgnored});
    sequence.push_back(SmiCall{kQueryLock, 0, 0});
    sequence.push_back(SmiCall{kReleaseLock, 3, 0});
    EXPECT_TRUE(AgreesInBothPhases(bench, sequence));
  }
}

// The operating system's writes of both variables, with every attribute
// value and as deletions, on a board where the driver loaded the record (so
// that it is read-only outside SMM), on one where it did not, and on one
// whose variable service has no variable check protocol; the driver's own
// functions after each.
TEST(DedicatedCases, OsWritesOfEveryAttributeValueOnProtectedAndOpenBoards) {
  lockstep::LockstepBench bench;
  std::vector<uint32_t> attributes(0x80);
  std::iota(attributes.begin(), attributes.end(), 0);
  const std::vector<Call> boards[] = {
      {Enabled(), PutRecordCall{Record(0x0B0B, 0x01, 1)}, BootCall{}},
      {Enabled(), PutRecordCall{std::nullopt}, BootCall{}},
      {Enabled(), PutRecordCall{Record(0x0B0B, 0x01, 1)}, BootCall{true, true, false, false}},
  };
  for (const std::vector<Call>& board : boards) {
    for (uint32_t value : attributes) {
      SCOPED_TRACE("OS write attributes " + std::to_string(value));
      std::vector<Call> sequence = board;
      sequence.push_back(OsWriteCall{true, Record(0x0D0D, 0x01, 0), value});
      sequence.push_back(OsWriteCall{false, std::vector<uint8_t>{0x00}, value});
      sequence.push_back(SmiCall{kReleaseLock, 0x0D0D, 0});
      sequence.push_back(SmiCall{kReleaseLock, 0x0B0B, 0});
      sequence.push_back(OsWriteCall{true, std::nullopt, 0});
      sequence.push_back(SmiCall{kSetLock, 0x0B0B, 0});
      sequence.push_back(BootCall{});
      sequence.push_back(OsWriteCall{true, Record(0x0D0D, 0x01, 0), value});
      EXPECT_TRUE(AgreesInBothPhases(bench, sequence));
    }
  }
}

// The OS deleting or rewriting a record that only a damaged store holds (no
// attributes, or no data), on a board where the driver did not start and so
// protects nothing.
TEST(DedicatedCases, OsWritesOfARecordOnlyADamagedStoreHolds) {
  lockstep::LockstepBench bench;
  for (const PutRecordCall& damaged : {PutRecordCall{std::vector<uint8_t>{0xE6, 0xE6, 0xE6}, 0},
                                       PutRecordCall{std::vector<uint8_t>{}, model::kUsualAttributes}}) {
    for (const Call& write : {Call{OsWriteCall{true, std::nullopt, 0}}, Call{OsWriteCall{true, Record(1, 1, 0)}}}) {
      EXPECT_TRUE(AgreesInBothPhases(bench, {PutStatusCall{std::nullopt}, damaged, BootCall{}, write}));
      EXPECT_TRUE(AgreesInBothPhases(bench, {Enabled(), damaged, BootCall{}, write}));
    }
  }
}

// Each plan of failures, armed just before a call of each function, in each
// lock and flag state the record can start in.
TEST(DedicatedCases, StoreFailuresAtEveryPointOfEveryFunction) {
  lockstep::LockstepBench bench;
  const std::vector<PlanFaultsCall> plans = {
      {StoreOperation::kGet, 1, 0}, {StoreOperation::kGet, 1, 1}, {StoreOperation::kGet, 2, 0},
      {StoreOperation::kSet, 1, 0}, {StoreOperation::kSet, 1, 1}, {StoreOperation::kGet, 0, 0},
  };
  for (uint8_t flags = 0; flags < 4; ++flags) {
    for (const PlanFaultsCall& plan : plans) {
      for (uint64_t function : kFiveFunctions) {
        SCOPED_TRACE("flags " + std::to_string(flags) + ", function " + std::to_string(function) + ", fail " +
                     (plan.operation == StoreOperation::kGet ? "get " : "set ") + std::to_string(plan.count) +
                     " after " + std::to_string(plan.after));
        EXPECT_TRUE(AgreesInBothPhases(
            bench,
            {Enabled(), PutRecordCall{Record(0x600D, flags, 1)}, BootCall{}, plan, SmiCall{function, 0x600D, 0x1},
             SmiCall{function, 0x600D, 0x2}, SmiCall{kQueryLock, 0, 0}, SmiCall{kReleaseLock, 0x600D, 0},
             SmiCall{kSetSecondary, 0, 0}, SmiCall{kClearSecondary, 0, 0}, BootCall{}, SmiCall{kQueryLock, 0, 0}}));
      }
    }
  }
}

TEST(DedicatedCases, StoreFailuresDuringTheLoad) {
  lockstep::LockstepBench bench;
  for (unsigned after = 0; after < 3; ++after) {
    SCOPED_TRACE("reads fail after " + std::to_string(after));
    EXPECT_TRUE(AgreesInBothPhases(
        bench, EveryFunctionAfterBoot(
                   {Enabled(), PutRecordCall{Record(1, 3, 0)}, PlanFaultsCall{StoreOperation::kGet, 1, after}}, 1)));
  }
}

TEST(DedicatedCases, NumbersNobodyRegisteredDoNothing) {
  lockstep::LockstepBench bench;
  std::vector<Call> sequence = {Enabled(), PutRecordCall{Record(0, 0, 0)}};
  for (uint64_t function = 0; function < 0x200; ++function) sequence.push_back(SmiCall{function, 0, 0x12345678});
  // Before any boot nothing is registered either.
  std::vector<Call> beforeBoot = sequence;
  sequence.insert(sequence.begin() + 2, BootCall{});
  sequence.push_back(SmiCall{0x100000085ull, 0, 0});
  sequence.push_back(SmiCall{~0ull, 0, 0});
  EXPECT_TRUE(AgreesInBothPhases(bench, sequence));
  EXPECT_TRUE(AgreesInBothPhases(bench, beforeBoot));
}

}  // namespace
}  // namespace tessaloran::differential_tests
