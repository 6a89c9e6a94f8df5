// Driver entry: what a platform that lacks something gets back from the
// image, what ends up registered with the dispatcher, and what the library
// frame frees on the way out. The platform runs the host's fake dispatcher:
// it records every Register call and refuses on demand, which the
// dispatcher module cannot show, and it leaves the SMM pool to the driver.

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "DriverBench.h"

namespace tessaloran::driver_tests {
namespace {

using Arrange = std::function<void(SimulatedPlatform&)>;

// A platform the driver should start on, with a locked record so that a
// load which went ahead anyway would show in the state.
void LayDownEnabledLockedRecord(SimulatedPlatform& platform) {
  platform.SetSecurityStatus(std::vector<uint8_t>{1});
  platform.SetRecord(FpRecord{0xA5A5A5A5u, kFlagLocked | kFlagSecondary}.Stored());
}

struct EntryFailure {
  const char* name;
  Arrange arrange;
  EFI_STATUS status;
  VariableTraffic traffic;  // variable calls made by the failed boot
};

// Rows print as their name; gtest would otherwise dump their bytes.
void PrintTo(const EntryFailure& row, std::ostream* out) { *out << row.name; }

// One row a case: left as laid out, not one field a line.
// clang-format off
const EntryFailure kEntryFailures[] = {
    {"DispatcherMissing", [](SimulatedPlatform& p) { p.SetDispatcherPresent(false); }, EFI_NOT_FOUND, kNoTraffic},
    {"VariableServiceMissing", [](SimulatedPlatform& p) { p.SetVariableServicePresent(false); }, EFI_NOT_FOUND,
     kNoTraffic},
    {"SecurityStatusMissing", [](SimulatedPlatform& p) { p.SetSecurityStatus(std::nullopt); }, EFI_UNSUPPORTED,
     {1, 0}},
    // Two bytes do not fit the one-byte read: the store answers
    // EFI_BUFFER_TOO_SMALL, which the load must not take for a value.
    {"SecurityStatusTwoBytes", [](SimulatedPlatform& p) { p.SetSecurityStatus(std::vector<uint8_t>{1, 1}); },
     EFI_UNSUPPORTED, {1, 0}},
    {"SecurityStatusReadFails", [](SimulatedPlatform& p) { p.Store().FailNext(VariableOperation::kGet, 1); },
     EFI_UNSUPPORTED, {1, 0}},
};
// clang-format on

class EntryFailureTest : public ::testing::TestWithParam<std::tuple<EntryFailure, bool>> {};

TEST_P(EntryFailureTest, RefusesTheImageRegistersNothingAndFreesTheDescriptorCopy) {
  const auto& [failure, smramMapMisreported] = GetParam();
  DriverBench bench;
  SimulatedPlatform& platform = bench.platform;
  platform.SetDispatcherKind(DispatcherKind::kHostFake);
  LayDownEnabledLockedRecord(platform);
  platform.Core().SetSmramMapMisreported(smramMapMisreported);
  failure.arrange(platform);

  BootReport boot = platform.Boot();

  EXPECT_EQ(Status{boot.status}, Status{failure.status});
  EXPECT_EQ(boot.traffic, failure.traffic);
  EXPECT_TRUE(platform.Dispatcher().RegisterCalls().empty());
  EXPECT_TRUE(boot.registered.empty());
  EXPECT_EQ(platform.State(), ServiceState{});
  for (UINTN function : kServedFunctions) {
    EXPECT_FALSE(platform.Smi(function).registered) << std::hex << function;
  }

  // The SMRAM descriptor copy goes back where the frame believes it came
  // from: the SMM pool, or boot services pool on a misreported map.
  const PoolCounters& pool = platform.Core().Pool();
  EXPECT_EQ(pool.smmAllocations, 1u);
  EXPECT_EQ(pool.badSmmFrees, 0u);
  if (smramMapMisreported) {
    EXPECT_EQ(pool.smmFrees, 0u);
    EXPECT_EQ(pool.bootFrees, 1u);
  } else {
    EXPECT_EQ(pool.smmFrees, 1u);
    EXPECT_EQ(pool.smmBytesLive, 0u);
    EXPECT_EQ(pool.bootFrees, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Entry, EntryFailureTest,
                         ::testing::Combine(::testing::ValuesIn(kEntryFailures), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "OnMisreportedSmramMap" : "");
                         });

TEST(Entry, SucceedsRegistersTheFiveFunctionsInTableOrderAndKeepsTheDescriptorCopy) {
  const std::pair<const char*, Arrange> platforms[] = {
      {"enabled, record locked", [](SimulatedPlatform&) {}},
      {"security status 0", [](SimulatedPlatform& p) { p.SetSecurityStatus(std::vector<uint8_t>{0}); }},
      {"security status of no bytes (damaged store)", [](SimulatedPlatform& p) { p.LayDownDamagedSecurityStatus({}); }},
      {"record missing", [](SimulatedPlatform& p) { p.SetRecord(std::nullopt); }},
      {"record of seven bytes", [](SimulatedPlatform& p) { p.SetRecord(std::vector<uint8_t>(7, 0x03)); }},
      {"record read fails", [](SimulatedPlatform& p) { p.Store().FailNext(VariableOperation::kGet, 1, 1); }},
      {"misreported SMRAM map", [](SimulatedPlatform& p) { p.Core().SetSmramMapMisreported(true); }},
  };
  for (const auto& [name, arrange] : platforms) {
    SCOPED_TRACE(name);
    DriverBench bench;
    SimulatedPlatform& platform = bench.platform;
    platform.SetDispatcherKind(DispatcherKind::kHostFake);
    LayDownEnabledLockedRecord(platform);
    arrange(platform);

    BootReport boot = platform.Boot();

    EXPECT_EQ(Status{boot.status}, Status{EFI_SUCCESS});
    EXPECT_EQ(boot.registered, kServedFunctions);
    // The end row's number never reaches the dispatcher, and no row is
    // offered twice.
    EXPECT_EQ(platform.Dispatcher().RegisterCalls(), kServedFunctions);
    const PoolCounters& pool = platform.Core().Pool();
    EXPECT_EQ(pool.smmAllocations, 1u);
    EXPECT_EQ(pool.smmFrees, 0u);
    EXPECT_EQ(pool.bootFrees, 0u);
    EXPECT_GT(pool.smmBytesLive, 0u);
  }
}

class RefusedRegistrationTest : public ::testing::TestWithParam<std::set<UINTN>> {};

TEST_P(RefusedRegistrationTest, DoesNotStopTheOthersAndTheEntryStillSucceeds) {
  const std::set<UINTN>& refused = GetParam();
  DriverBench bench;
  SimulatedPlatform& platform = bench.platform;
  platform.SetDispatcherKind(DispatcherKind::kHostFake);
  LayDownEnabledLockedRecord(platform);
  for (UINTN function : refused) platform.Dispatcher().RefuseRegistration(function);

  BootReport boot = platform.Boot();

  EXPECT_EQ(Status{boot.status}, Status{EFI_SUCCESS});
  EXPECT_EQ(platform.Dispatcher().RegisterCalls(), kServedFunctions);
  std::vector<UINTN> accepted;
  for (UINTN function : kServedFunctions) {
    if (refused.count(function) == 0) accepted.push_back(function);
  }
  EXPECT_EQ(boot.registered, accepted);
  // The functions that were accepted answer; 0x88 is one unless refused.
  if (refused.count(kQueryLock) == 0) {
    EXPECT_EQ(platform.Smi(kQueryLock).result, kResultLocked);
  }
  EXPECT_EQ(platform.Core().Pool().smmFrees, 0u);
}

INSTANTIATE_TEST_SUITE_P(Entry, RefusedRegistrationTest,
                         ::testing::Values(std::set<UINTN>{kSetLock}, std::set<UINTN>{kReleaseLock},
                                           std::set<UINTN>{kQueryLock}, std::set<UINTN>{kSetSecondary},
                                           std::set<UINTN>{kClearSecondary},
                                           std::set<UINTN>(kServedFunctions.begin(), kServedFunctions.end())),
                         [](const auto& info) {
                           std::ostringstream name;
                           name << "Refused" << std::hex;
                           for (UINTN function : info.param) name << "0x" << function;
                           return name.str();
                         });

// Without the SMM base or SMM access protocol the library frame's
// constructors fail and the driver's own entry never runs.
TEST(Entry, ImageRefusedBeforeDriverEntryWhenBootProtocolMissing) {
  for (const EFI_GUID& guid : {kSmmBase2ProtocolGuid, kSmmAccess2ProtocolGuid}) {
    SCOPED_TRACE(guid == kSmmBase2ProtocolGuid ? "SMM base protocol" : "SMM access protocol");
    DriverBench bench;
    SimulatedPlatform& platform = bench.platform;
    platform.SetDispatcherKind(DispatcherKind::kHostFake);
    LayDownEnabledLockedRecord(platform);
    platform.Core().SetBootProtocolPresent(guid, false);

    BootReport boot = platform.Boot();

    EXPECT_EQ(Status{boot.status}, Status{EFI_NOT_FOUND});
    EXPECT_EQ(boot.traffic, kNoTraffic);
    EXPECT_TRUE(platform.Dispatcher().RegisterCalls().empty());
    EXPECT_EQ(platform.Core().Pool().smmAllocations, 0u);
  }
}

}  // namespace
}  // namespace tessaloran::driver_tests
