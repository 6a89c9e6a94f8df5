// A simulated platform with the driver's two variables laid down and the
// driver booted, plus the few reads the behaviour tests make of it: what
// the record holds, and which writes reached the store since a mark.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "SimulatedPlatform.h"
#include "SmiContract.h"
#include "StatusPrinting.h"

namespace tessaloran {

// Readable failure messages for the platform's value types.
inline void PrintTo(const ServiceState& state, std::ostream* out) {
  *out << "{enabled " << state.enabled << ", lock " << int{state.lock} << ", secondary " << int{state.secondary}
       << ", key 0x" << std::hex << state.key << std::dec << "}";
}

inline void PrintTo(const Variable& variable, std::ostream* out) {
  *out << "{attributes 0x" << std::hex << variable.attributes << ", data";
  for (uint8_t byte : variable.data) *out << " " << (byte < 0x10 ? "0" : "") << int{byte};
  *out << std::dec << "}";
}

inline void PrintTo(const VariableTraffic& traffic, std::ostream* out) {
  *out << "{gets " << traffic.gets << ", sets " << traffic.sets << "}";
}

}  // namespace tessaloran

namespace tessaloran::driver_tests {

using namespace contract;

inline const std::vector<UINTN> kServedFunctions = {kSetLock, kReleaseLock, kQueryLock, kSetSecondary, kClearSecondary};

// A record's attributes that differ from the platform's default, so that a
// write-back that does not pass on what it read is visible.
inline constexpr UINT32 kUnusualRecordAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;

inline constexpr VariableTraffic kNoTraffic{0, 0};

using test_support::Status;

// One platform per test: the simulated core allows one at a time.
class DriverBench {
 public:
  explicit DriverBench(DriverLibraries libraries = DriverLibraries::kAsBuilt) : platform(DriverModule(libraries)) {}

  // Lays down the security status and the record (nullopt: missing), then
  // boots; the boot must succeed. The assertion ends only this helper, so
  // callers that go on after a failed boot see follow-on failures too.
  void Boot(std::optional<std::vector<uint8_t>> securityStatus, std::optional<std::vector<uint8_t>> record,
            UINT32 attributes = kDefaultVariableAttributes) {
    platform.SetSecurityStatus(std::move(securityStatus));
    platform.SetRecord(std::move(record), attributes);
    BootReport report = platform.Boot();
    ASSERT_EQ(Status{report.status}, Status{EFI_SUCCESS});
  }

  // Boots with the services enabled and `record` in the store.
  void BootEnabled(const FpRecord& record, UINT32 attributes = kDefaultVariableAttributes) {
    Boot(std::vector<uint8_t>{1}, record.Stored(), attributes);
  }

  // Raises an SMI for a function the driver must have registered.
  SmiReport Call(UINTN function, UINT32 argument = 0, UINT32 result = 0) {
    SmiReport report = platform.Smi(function, argument, result);
    EXPECT_TRUE(report.registered) << "function 0x" << std::hex << function << " is not registered";
    return report;
  }

  // The record's bytes; nullopt when the variable is missing.
  std::optional<std::vector<uint8_t>> RecordBytes() const {
    std::optional<Variable> record = platform.Record();
    if (!record) return std::nullopt;
    return record->data;
  }

  // Rewrites the record as another platform component would, behind the
  // driver's back.
  void RewriteRecord(const FpRecord& record) { platform.SetRecord(record.Stored()); }

  size_t WriteMark() const { return platform.Store().Writes().size(); }
  std::vector<VariableWrite> WritesSince(size_t mark) const {
    const std::vector<VariableWrite>& writes = platform.Store().Writes();
    return std::vector<VariableWrite>(writes.begin() + static_cast<std::ptrdiff_t>(mark), writes.end());
  }

  SimulatedPlatform platform;
};

}  // namespace tessaloran::driver_tests
