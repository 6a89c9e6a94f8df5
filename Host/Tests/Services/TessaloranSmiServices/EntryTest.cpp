// Driver entry: what a platform that lacks something gets back from the
// image, what ends up registered with the dispatcher, and what the library
// instances free on the way out. The platform runs the host's fake dispatcher:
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

void ExpectNothingRegisteredOrRunning(SimulatedPlatform& platform, const BootReport& boot) {
  EXPECT_TRUE(platform.Dispatcher().RegisterCalls().empty());
  EXPECT_TRUE(boot.registered.empty());
  EXPECT_EQ(platform.State(), ServiceState{});
  for (UINTN function : kServedFunctions) {
    EXPECT_FALSE(platform.Smi(function).registered) << std::hex << function;
  }
}

class EntryFailureTest : public ::testing::TestWithParam<EntryFailure> {};

TEST_P(EntryFailureTest, RefusesTheImageRegistersNothingAndUnloadsIt) {
  const EntryFailure& failure = GetParam();
  DriverBench bench;
  SimulatedPlatform& platform = bench.platform;
  platform.SetDispatcherKind(DispatcherKind::kHostFake);
  LayDownEnabledLockedRecord(platform);
  failure.arrange(platform);

  BootReport boot = platform.Boot();

  EXPECT_TRUE(boot.started);
  EXPECT_EQ(Status{boot.status}, Status{failure.status});
  EXPECT_EQ(boot.traffic, failure.traffic);
  ExpectNothingRegisteredOrRunning(platform, boot);
  EXPECT_FALSE(platform.Driver().Running());
  EXPECT_FALSE(platform.Driver().image->Loaded());
  EXPECT_EQ(platform.Core().Pool().smmAllocations, 0u);
}

// On a platform whose DSC maps the SMM MemoryAllocationLib, the SMRAM
// descriptor copy goes back where the library believes it came from: the
// SMM pool, or boot services pool on a misreported map.
class EntryFailureWithMemoryAllocationLibTest : public ::testing::TestWithParam<std::tuple<EntryFailure, bool>> {};

TEST_P(EntryFailureWithMemoryAllocationLibTest, FreesTheDescriptorCopy) {
  const auto& [failure, smramMapMisreported] = GetParam();
  DriverBench bench(DriverLibraries::kWithSmmMemoryAllocationLib);
  SimulatedPlatform& platform = bench.platform;
  platform.SetDispatcherKind(DispatcherKind::kHostFake);  // the pool counts are the driver's alone
  LayDownEnabledLockedRecord(platform);
  platform.Core().SetSmramMapMisreported(smramMapMisreported);
  failure.arrange(platform);

  BootReport boot = platform.Boot();

  EXPECT_EQ(Status{boot.status}, Status{failure.status});
  EXPECT_EQ(boot.traffic, failure.traffic);
  ExpectNothingRegisteredOrRunning(platform, boot);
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

INSTANTIATE_TEST_SUITE_P(Entry, EntryFailureTest, ::testing::ValuesIn(kEntryFailures),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Entry, EntryFailureWithMemoryAllocationLibTest,
                         ::testing::Combine(::testing::ValuesIn(kEntryFailures), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "OnMisreportedSmramMap" : "");
                         });

struct MissingProtocol {
  const char* name;
  Arrange arrange;
  std::vector<std::string> missing;  // what the boot reports the depex waits for
};

void PrintTo(const MissingProtocol& row, std::ostream* out) { *out << row.name; }

// clang-format off
const MissingProtocol kMissingProtocols[] = {
    {"Dispatcher", [](SimulatedPlatform& p) { p.SetDispatcherPresent(false); }, {"gSmiFunctionDispatchProtocolGuid"}},
    {"VariableService", [](SimulatedPlatform& p) { p.SetVariableServicePresent(false); },
     {"gEfiSmmVariableProtocolGuid"}},
    {"Both", [](SimulatedPlatform& p) { p.SetDispatcherPresent(false); p.SetVariableServicePresent(false); },
     {"gSmiFunctionDispatchProtocolGuid", "gEfiSmmVariableProtocolGuid"}},
    // The SMM services table library's own [Depex].
    {"SmmBase", [](SimulatedPlatform& p) { p.Core().SetBootProtocolPresent(kSmmBase2ProtocolGuid, false); },
     {"gEfiMmBaseProtocolGuid"}},
};
// clang-format on

class MissingProtocolTest : public ::testing::TestWithParam<MissingProtocol> {};

// The driver's depex names both SMM protocols it needs: without one the
// dispatcher never loads it, so nothing of it runs at all.
TEST_P(MissingProtocolTest, LeavesTheDepexUnmetAndTheDriverNotStarted) {
  const MissingProtocol& row = GetParam();
  DriverBench bench;
  SimulatedPlatform& platform = bench.platform;
  // The host's dispatcher is there whatever else is missing, so the report
  // names only what the driver's own depex waits for.
  platform.SetDispatcherKind(DispatcherKind::kHostFake);
  LayDownEnabledLockedRecord(platform);
  row.arrange(platform);

  BootReport boot = platform.Boot();

  EXPECT_FALSE(boot.started);
  EXPECT_EQ(Status{boot.status}, Status{EFI_NOT_STARTED});
  EXPECT_EQ(boot.missing, row.missing);
  EXPECT_EQ(boot.traffic, kNoTraffic);
  ExpectNothingRegisteredOrRunning(platform, boot);
  EXPECT_EQ(platform.Core().Pool().smmAllocations, 0u);
}

INSTANTIATE_TEST_SUITE_P(Entry, MissingProtocolTest, ::testing::ValuesIn(kMissingProtocols),
                         [](const auto& info) { return std::string(info.param.name); });

// The entry point's own lookups stay the driver's contract on a platform
// that loads it without that depex: each missing protocol fails the entry
// with EFI_NOT_FOUND before anything is read or registered.
TEST(Entry, StartedWithoutItsDepexRefusesAMissingProtocol) {
  for (size_t row = 0; row < 2; ++row) {
    SCOPED_TRACE(kMissingProtocols[row].name);
    DriverBench bench;
    SimulatedPlatform& platform = bench.platform;
    LayDownEnabledLockedRecord(platform);
    kMissingProtocols[row].arrange(platform);

    BootReport boot = platform.Boot(SimulatedPlatform::DriverDepex::kIgnored);

    EXPECT_TRUE(boot.started);
    EXPECT_EQ(Status{boot.status}, Status{EFI_NOT_FOUND});
    EXPECT_EQ(boot.traffic, kNoTraffic);
    ExpectNothingRegisteredOrRunning(platform, boot);
  }
}

// The SMM MemoryAllocationLib adds its [Depex], the SMM access protocol.
TEST(Entry, MemoryAllocationLibFrameWaitsForTheSmmAccessProtocol) {
  DriverBench bench(DriverLibraries::kWithSmmMemoryAllocationLib);
  SimulatedPlatform& platform = bench.platform;
  platform.SetDispatcherKind(DispatcherKind::kHostFake);
  LayDownEnabledLockedRecord(platform);
  platform.Core().SetBootProtocolPresent(kSmmAccess2ProtocolGuid, false);

  BootReport boot = platform.Boot();

  EXPECT_FALSE(boot.started);
  EXPECT_EQ(boot.missing, std::vector<std::string>{"gEfiSmmAccess2ProtocolGuid"});
  EXPECT_EQ(platform.Core().Pool().smmAllocations, 0u);
}

TEST(Entry, SucceedsAndRegistersTheFiveFunctionsInTableOrder) {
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
    for (DriverLibraries libraries : {DriverLibraries::kAsBuilt, DriverLibraries::kWithSmmMemoryAllocationLib}) {
      SCOPED_TRACE(std::string(name) + (libraries == DriverLibraries::kAsBuilt ? "" : ", SMM MemoryAllocationLib"));
      DriverBench bench(libraries);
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
      // The as-built driver allocates nothing; the MemoryAllocationLib keeps
      // its descriptor copy for as long as the image is loaded.
      const PoolCounters& pool = platform.Core().Pool();
      EXPECT_EQ(pool.smmAllocations, libraries == DriverLibraries::kAsBuilt ? 0u : 1u);
      EXPECT_EQ(pool.smmFrees, 0u);
      EXPECT_EQ(pool.bootFrees, 0u);
    }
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

}  // namespace
}  // namespace tessaloran::driver_tests
