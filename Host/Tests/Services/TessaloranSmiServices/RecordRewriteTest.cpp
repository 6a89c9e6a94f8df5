// What the services write back to the record: the one field they change,
// in the stored form the record's own Encoding names, and everything else
// exactly as they read it, down to the attributes and the size.

#include <sstream>
#include <string>
#include <tuple>

#include "DriverBench.h"

namespace tessaloran::driver_tests {
namespace {

constexpr uint32_t kOldKey = 0x11223344u;
constexpr uint32_t kNewKey = 0xCAFEF00Du;
constexpr uint8_t kForeignFlags = 0xA4;  // bits 2, 5 and 7: no meaning to the driver

struct RecordWriter {
  const char* name;
  FpRecord before;  // key in plain form; stored with the encoding under test
  UINTN function;
  UINT32 argument;
  FpRecord after;
};

// Rows print as their name; gtest would otherwise dump their bytes.
void PrintTo(const RecordWriter& row, std::ostream* out) { *out << row.name; }

// One row a case: left as laid out, not one field a line.
// clang-format off
const RecordWriter kRecordWriters[] = {
    // A key left behind without the lock bit is replaced by the new one.
    {"SetLock", {kOldKey, kForeignFlags}, kSetLock, kNewKey, {kNewKey, kForeignFlags | kFlagLocked}},
    {"ReleaseLock", {kOldKey, kForeignFlags | kFlagLocked}, kReleaseLock, kOldKey, {0, kForeignFlags}},
    {"SetSecondary", {kOldKey, kForeignFlags | kFlagLocked}, kSetSecondary, 0,
     {kOldKey, kForeignFlags | kFlagLocked | kFlagSecondary}},
    {"ClearSecondary", {kOldKey, kForeignFlags | kFlagLocked | kFlagSecondary}, kClearSecondary, 0,
     {kOldKey, kForeignFlags | kFlagLocked}},
};
// clang-format on

// Plain, permuted, and three values that store the key as it is.
const uint8_t kEncodings[] = {kEncodingPlain, kEncodingPermuted, 2, 0x80, 0xFF};

FpRecord WithEncoding(FpRecord record, uint8_t encoding) {
  record.encoding = encoding;
  return record;
}

class RecordWriteTest : public ::testing::TestWithParam<std::tuple<RecordWriter, uint8_t>> {};

TEST_P(RecordWriteTest, ChangesOnlyItsFieldAndPassesBackAttributesSizeAndEncoding) {
  const auto& [writer, encoding] = GetParam();
  const std::vector<uint8_t> expected = WithEncoding(writer.after, encoding).Stored();
  DriverBench bench;
  bench.BootEnabled(WithEncoding(writer.before, encoding), kUnusualRecordAttributes);
  const size_t mark = bench.WriteMark();

  SmiReport report = bench.Call(writer.function, writer.argument);

  ASSERT_EQ(Status{report.status}, Status{EFI_SUCCESS});
  EXPECT_EQ(report.result, kResultNone);
  std::vector<VariableWrite> writes = bench.WritesSince(mark);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_TRUE(writes[0].name == kFpConfigVariableName);
  EXPECT_TRUE(writes[0].guid == kFpConfigVariableGuid);
  EXPECT_EQ(writes[0].attributes, kUnusualRecordAttributes);
  EXPECT_EQ(writes[0].data, expected);
  EXPECT_EQ(bench.platform.Record(), (Variable{kUnusualRecordAttributes, expected}));
}

INSTANTIATE_TEST_SUITE_P(Services, RecordWriteTest,
                         ::testing::Combine(::testing::ValuesIn(kRecordWriters), ::testing::ValuesIn(kEncodings)),
                         [](const auto& info) {
                           std::ostringstream name;
                           name << std::get<0>(info.param).name << "Encoding" << int{std::get<1>(info.param)};
                           return name.str();
                         });

// A five-byte record, which lacks only the Encoding byte, is worked on with
// that byte read as plain and written back with its own size. A shorter one
// cannot hold the lock flag and the whole key: the update fails as a failed
// read does, and nothing is written.
TEST(Services, ShortRecordIsRewrittenWithItsOwnSizeOrNotAtAll) {
  struct ShortRecord {
    const char* name;
    std::vector<uint8_t> bytes;
    UINTN function;
    UINT32 argument;
    EFI_STATUS status;
    std::vector<uint8_t> written;
  };
  // One row a case: left as laid out, not one field a line.
  // clang-format off
  const ShortRecord cases[] = {
      {"three bytes, set lock", {0xAA, 0xBB, 0xCC}, kSetLock, kNewKey, EFI_DEVICE_ERROR, {0xAA, 0xBB, 0xCC}},
      {"three bytes, set secondary", {0xAA, 0xBB, 0xCC}, kSetSecondary, 0, EFI_DEVICE_ERROR, {0xAA, 0xBB, 0xCC}},
      {"four bytes, set lock", {0xAA, 0xBB, 0xCC, 0xDD}, kSetLock, kNewKey, EFI_DEVICE_ERROR, {0xAA, 0xBB, 0xCC, 0xDD}},
      {"five bytes, set lock", {0xAA, 0xBB, 0xCC, 0xDD, kForeignFlags}, kSetLock, kNewKey, EFI_SUCCESS,
       {0x0D, 0xF0, 0xFE, 0xCA, kForeignFlags | kFlagLocked}},
      {"five bytes, release", {0x44, 0x33, 0x22, 0x11, kForeignFlags | kFlagLocked}, kReleaseLock, kOldKey,
       EFI_SUCCESS, {0, 0, 0, 0, kForeignFlags}},
      {"five bytes, set secondary", {0x44, 0x33, 0x22, 0x11, kFlagLocked}, kSetSecondary, 0, EFI_SUCCESS,
       {0x44, 0x33, 0x22, 0x11, kFlagLocked | kFlagSecondary}},
  };
  // clang-format on
  for (const ShortRecord& record : cases) {
    SCOPED_TRACE(record.name);
    DriverBench bench;
    bench.Boot(std::vector<uint8_t>{1}, record.bytes, kUnusualRecordAttributes);

    SmiReport report = bench.Call(record.function, record.argument);

    EXPECT_EQ(Status{report.status}, Status{record.status});
    EXPECT_EQ(report.traffic.sets, record.status == EFI_SUCCESS ? 1u : 0u);
    EXPECT_EQ(bench.platform.Record(), (Variable{kUnusualRecordAttributes, record.written}));
  }
}

// The held state is gone at reset; the record carries the lock, its key
// and the secondary flag to the next boot, in whatever encoding it uses.
TEST(Services, LockAndSecondaryFlagSurviveARebootThroughTheRecord) {
  for (uint8_t encoding : kEncodings) {
    SCOPED_TRACE("encoding " + std::to_string(encoding));
    DriverBench bench;
    bench.BootEnabled(FpRecord{0, 0, encoding});
    ASSERT_EQ(bench.Call(kSetLock, kNewKey).result, kResultNone);
    ASSERT_EQ(Status{bench.Call(kSetSecondary).status}, Status{EFI_SUCCESS});
    EXPECT_EQ(bench.RecordBytes(), (FpRecord{kNewKey, kFlagLocked | kFlagSecondary, encoding}.Stored()));

    ASSERT_EQ(Status{bench.platform.Boot().status}, Status{EFI_SUCCESS});
    EXPECT_EQ(bench.platform.State(), (ServiceState{true, 1, 1, kNewKey}));
    EXPECT_EQ(bench.Call(kReleaseLock, kNewKey).result, kResultNone);

    ASSERT_EQ(Status{bench.platform.Boot().status}, Status{EFI_SUCCESS});
    EXPECT_EQ(bench.platform.State(), (ServiceState{true, 0, 1, 0}));
  }
}

}  // namespace
}  // namespace tessaloran::driver_tests
