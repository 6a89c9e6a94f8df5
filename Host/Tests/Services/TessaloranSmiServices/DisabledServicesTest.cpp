// With a security status other than 1 every function answers unavailable
// and does nothing else, whatever Result held when the call came in.

#include <string>

#include "DriverBench.h"

namespace tessaloran::driver_tests {
namespace {

constexpr uint32_t kKey = 0x11223344u;

TEST(DisabledServices, AnswerUnavailableAndTouchNeitherStateNorRecord) {
  const uint32_t incomingResults[] = {0, 0xFFFFFFFFu, kResultUnavailable, kResultLocked, 0x7FFFFFFFu, 0x12345678u};
  // Between them the two records give every function something to do if
  // it wrongly went ahead: a key to release, a flag to set or clear.
  const FpRecord records[] = {{kKey, kFlagLocked | kFlagSecondary}, {0, 0}};

  for (const FpRecord& record : records) {
    DriverBench bench;
    bench.Boot(std::vector<uint8_t>{2}, record.Stored());
    const ServiceState loaded = bench.platform.State();
    ASSERT_FALSE(loaded.enabled);

    for (UINTN function : kServedFunctions) {
      for (uint32_t incoming : incomingResults) {
        SCOPED_TRACE("flags " + std::to_string(record.flags) + ", function " + std::to_string(function) +
                     ", incoming Result " + std::to_string(incoming));
        // The lock services clear Result first; the flag services only add
        // the bit to what they were handed.
        bool clearsResult = function == kSetLock || function == kReleaseLock || function == kQueryLock;
        uint32_t expected = clearsResult ? kResultUnavailable : (incoming | kResultUnavailable);

        SmiReport report = bench.Call(function, kKey, incoming);

        EXPECT_EQ(Status{report.status}, Status{EFI_SUCCESS});
        EXPECT_EQ(report.result, expected);
        EXPECT_EQ(report.traffic, kNoTraffic);
        EXPECT_EQ(bench.platform.State(), loaded);
        EXPECT_EQ(bench.RecordBytes(), record.Stored());
      }
    }
  }
}

}  // namespace
}  // namespace tessaloran::driver_tests
