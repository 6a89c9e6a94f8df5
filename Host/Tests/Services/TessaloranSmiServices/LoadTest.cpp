// The state the driver loads at boot from the security status and the FP
// configuration record, whatever shape other components left them in.

#include <string>

#include "DriverBench.h"

namespace tessaloran::driver_tests {
namespace {

constexpr uint32_t kKey = 0x12345678u;
const std::vector<uint8_t> kPlainKeyBytes = {0x78, 0x56, 0x34, 0x12};

// The load reads both variables and never writes.
constexpr VariableTraffic kLoadTraffic{2, 0};

TEST(Load, OnlyASecurityStatusOfExactlyOneEnablesAndTheRecordLoadsEither) {
  std::vector<std::vector<uint8_t>> statuses = {{}};
  for (unsigned value = 0; value < 256; ++value) statuses.push_back({static_cast<uint8_t>(value)});

  DriverBench bench;
  for (const std::vector<uint8_t>& status : statuses) {
    SCOPED_TRACE(status.empty() ? std::string("no bytes") : "value " + std::to_string(status[0]));
    bool enabled = status == std::vector<uint8_t>{1};
    // A status of no bytes only a damaged store could hold.
    status.empty() ? bench.platform.LayDownDamagedSecurityStatus(status) : bench.platform.SetSecurityStatus(status);
    bench.platform.SetRecord(FpRecord{kKey, kFlagLocked | kFlagSecondary}.Stored());

    BootReport boot = bench.platform.Boot();

    ASSERT_EQ(Status{boot.status}, Status{EFI_SUCCESS});
    EXPECT_EQ(boot.traffic, kLoadTraffic);
    EXPECT_EQ(bench.platform.State(), (ServiceState{enabled, 1, 1, kKey}));
    EXPECT_EQ(bench.Call(kQueryLock).result, enabled ? kResultLocked : kResultUnavailable);
  }
}

struct RecordAtLoad {
  const char* name;
  std::optional<std::vector<uint8_t>> bytes;
  ServiceState loaded;  // with the services enabled
};

// Rows print as their name; gtest would otherwise dump their bytes.
void PrintTo(const RecordAtLoad& row, std::ostream* out) { *out << row.name; }

const RecordAtLoad kRecordsAtLoad[] = {
    {"Missing", std::nullopt, {true, 0, 0, 0}},
    // Seven bytes do not fit the six-byte read, so the read fails and the
    // lock bits in them count for nothing.
    {"SevenBytes", std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12, 0x03, 0x00, 0x00}, {true, 0, 0, 0}},
    {"Clear", FpRecord{0, 0}.Stored(), {true, 0, 0, 0}},
    {"Locked", FpRecord{kKey, kFlagLocked}.Stored(), {true, 1, 0, kKey}},
    {"LockedWithEveryFlagBit", FpRecord{kKey, 0xFF}.Stored(), {true, 1, 1, kKey}},
    {"SecondaryOnly", FpRecord{0, kFlagSecondary}.Stored(), {true, 0, 1, 0}},
    // A key left behind without the lock bit is not taken up.
    {"KeyWithoutLockBit", FpRecord{kKey, kFlagSecondary | 0xFC}.Stored(), {true, 0, 1, 0}},
    {"LockedPermuted", FpRecord{kKey, kFlagLocked, kEncodingPermuted}.Stored(), {true, 1, 0, kKey}},
};

class RecordAtLoadTest : public ::testing::TestWithParam<RecordAtLoad> {};

TEST_P(RecordAtLoadTest, GivesTheLockSecondaryFlagAndKey) {
  const RecordAtLoad& row = GetParam();
  DriverBench bench;
  bench.platform.SetSecurityStatus(std::vector<uint8_t>{1});
  bench.platform.SetRecord(row.bytes);

  BootReport boot = bench.platform.Boot();

  ASSERT_EQ(Status{boot.status}, Status{EFI_SUCCESS});
  EXPECT_EQ(boot.traffic, kLoadTraffic);
  EXPECT_EQ(bench.platform.State(), row.loaded);
  EXPECT_EQ(bench.RecordBytes(), row.bytes) << "the load changed the record";
}

INSTANTIATE_TEST_SUITE_P(Load, RecordAtLoadTest, ::testing::ValuesIn(kRecordsAtLoad),
                         [](const auto& info) { return std::string(info.param.name); });

// A record cut short reads as zero past its end: up to four bytes there is
// no Flags byte, so no lock; with five there is no Encoding byte, so the key
// counts as plain.
TEST(Load, ShortRecordReadsAsZeroPastItsEnd) {
  const std::vector<uint8_t> whole = {0x78, 0x56, 0x34, 0x12, kFlagLocked | kFlagSecondary, kEncodingPermuted};
  DriverBench bench;
  for (size_t size = 0; size < kRecordSize; ++size) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    bench.platform.SetSecurityStatus(std::vector<uint8_t>{1});
    std::vector<uint8_t> record(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    // A record of no bytes only a damaged store could hold.
    size == 0 ? bench.platform.LayDownDamagedRecord(record) : bench.platform.SetRecord(record);

    ASSERT_EQ(Status{bench.platform.Boot().status}, Status{EFI_SUCCESS});

    ServiceState expected = size > kFlagsOffset ? ServiceState{true, 1, 1, kKey} : ServiceState{true, 0, 0, 0};
    EXPECT_EQ(bench.platform.State(), expected);
  }
}

// Encoding 1 stores each key byte permuted; every other value besides 0
// leaves the stored bytes as they are.
TEST(Load, KeyDecodedAsEveryEncodingValueSays) {
  DriverBench bench;
  for (unsigned encoding = 0; encoding < 256; ++encoding) {
    SCOPED_TRACE("encoding " + std::to_string(encoding));
    std::vector<uint8_t> record = kPlainKeyBytes;
    record.push_back(kFlagLocked);
    record.push_back(static_cast<uint8_t>(encoding));
    bench.platform.SetSecurityStatus(std::vector<uint8_t>{1});
    bench.platform.SetRecord(record);

    ASSERT_EQ(Status{bench.platform.Boot().status}, Status{EFI_SUCCESS});

    uint32_t expected = kKey;
    if (encoding == kEncodingPermuted) {
      expected = 0;
      for (size_t i = 0; i < 4; ++i) expected |= uint32_t{PermutedByte(kPlainKeyBytes[i])} << (8 * i);
    }
    EXPECT_EQ(bench.platform.State().key, expected);
  }
}

}  // namespace
}  // namespace tessaloran::driver_tests
