// The simulated platform booting a Standalone MM core: it discovers only the
// MM_STANDALONE builds of the two modules, hands them the MM system table
// and nothing of the boot or runtime services, and serves MM communication
// from its own copy of the buffer in MMRAM.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "SimulatedPlatform.h"

namespace tessaloran {
namespace {

const EFI_GUID kTestMessageGuid = {0x6c0c3a55, 0x8f0e, 0x4d5e, {0x9a, 0x61, 0x2b, 0x7f, 0x3e, 0x10, 0xc4, 0x92}};

class StandaloneMmCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_.SetMmCore(MmCoreKind::kStandalone);
    platform_.SetSecurityStatus(std::vector<uint8_t>{1});
    platform_.SetRecord(std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x00, 0x01});
  }

  SimulatedPlatform platform_;
};

TEST_F(StandaloneMmCoreTest, StartsTheStandaloneBuildsWithTheMmSystemTableAlone) {
  BootReport report = platform_.Boot();

  EXPECT_EQ(report.status, EFI_SUCCESS);
  EXPECT_EQ(report.dispatcherStatus, EFI_SUCCESS);
  EXPECT_EQ(report.registered, (std::vector<UINTN>{0x85, 0x87, 0x88, 0x8D, 0x8E}));
  EXPECT_EQ(platform_.Driver().description.moduleType, "MM_STANDALONE");
  EXPECT_EQ(platform_.DispatcherModuleRecord().description.moduleType, "MM_STANDALONE");
  EXPECT_EQ(platform_.Image().Global<EFI_MM_SYSTEM_TABLE*>("gMmst"), platform_.Core().Mmst());
  EXPECT_EQ(platform_.DispatcherImage().Global<EFI_MM_SYSTEM_TABLE*>("gMmst"), platform_.Core().Mmst());
  // Neither image links a boot or runtime services table library.
  for (const char* table : {"gBS", "gST", "gRT", "gSmst"}) {
    SCOPED_TRACE(table);
    EXPECT_THROW(platform_.Image().Symbol(table), std::runtime_error);
    EXPECT_THROW(platform_.DispatcherImage().Symbol(table), std::runtime_error);
  }
  // The boot and runtime services were out of reach before the first entry
  // point ran, not only after the dispatch.
  EXPECT_TRUE(platform_.Core().CalloutTrapsArmed());
  EXPECT_TRUE(platform_.Core().Callouts().empty());
}

TEST_F(StandaloneMmCoreTest, TheTraditionalBuildsAreNeitherDiscoveredNorStarted) {
  ASSERT_EQ(platform_.Boot().status, EFI_SUCCESS);

  // The records of the DXE_SMM_DRIVER builds, as the boot left them.
  platform_.SetMmCore(MmCoreKind::kTraditional);
  EXPECT_EQ(platform_.Driver().description.moduleType, "DXE_SMM_DRIVER");
  EXPECT_FALSE(platform_.Driver().started);
  EXPECT_FALSE(platform_.DispatcherModuleRecord().started);
}

TEST_F(StandaloneMmCoreTest, TheBootsOfOneRunMayChangeTheCore) {
  ASSERT_EQ(platform_.Boot().status, EFI_SUCCESS);
  ASSERT_EQ(platform_.Smi(0x85, 0x12345678).result, 0u);

  platform_.SetMmCore(MmCoreKind::kTraditional);
  BootReport report = platform_.Boot();

  EXPECT_EQ(report.status, EFI_SUCCESS);
  EXPECT_EQ(platform_.Driver().description.moduleType, "DXE_SMM_DRIVER");
  EXPECT_EQ(platform_.State().key, 0x12345678u);       // the record the other core's build wrote
  EXPECT_EQ(platform_.Smi(0x88).result, 0x40000000u);  // SMI_RESULT_LOCKED
}

// What the GUID-keyed handler saw, and what it answered with.
struct SeenBuffer {
  const void* buffer = nullptr;
  UINTN size = 0;
};
SeenBuffer gSeen;

EFI_STATUS EFIAPI RecordingHandler(EFI_HANDLE, const VOID*, VOID* commBuffer, UINTN* commBufferSize) {
  gSeen = SeenBuffer{commBuffer, *commBufferSize};
  static_cast<uint8_t*>(commBuffer)[0] = 0xA5;
  *commBufferSize = 1;
  return EFI_SUCCESS;
}

TEST_F(StandaloneMmCoreTest, HandlersSeeTheCoresCopyInMmramWhereverTheCallersBufferLies) {
  ASSERT_EQ(platform_.Boot().status, EFI_SUCCESS);
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(platform_.Core().Mmst()->MmiHandlerRegister(&RecordingHandler, &kTestMessageGuid, &handle), EFI_SUCCESS);
  constexpr UINTN kMessage = 16;
  constexpr UINTN kSize = MmCommunication::kHeaderSize + kMessage;
  // Boot-services data: the traditional core refuses it once SMM is locked.
  auto* caller = static_cast<uint8_t*>(platform_.Memory().AllocatePool(EfiBootServicesData, kSize));
  EFI_MM_COMMUNICATE_HEADER header{};
  header.HeaderGuid = kTestMessageGuid;
  header.MessageLength = kMessage;
  std::memcpy(caller, &header, MmCommunication::kHeaderSize);
  std::memset(caller + MmCommunication::kHeaderSize, 0x11, kMessage);
  UINTN size = kSize;
  gSeen = {};

  EXPECT_EQ(platform_.Communicate(caller, &size), EFI_SUCCESS);

  EXPECT_TRUE(platform_.Core().InSmram(gSeen.buffer));
  EXPECT_EQ(gSeen.size, kMessage);
  EXPECT_EQ(size, MmCommunication::kHeaderSize + 1);
  EXPECT_EQ(caller[MmCommunication::kHeaderSize], 0xA5);
  platform_.Memory().FreePool(caller);
}

// MmCommunicationDxe takes the size from the header, and a CommSize that
// says otherwise is the caller's mistake.
TEST_F(StandaloneMmCoreTest, ACommSizeOtherThanTheHeadersIsRefusedBeforeAnySmi) {
  ASSERT_EQ(platform_.Boot().status, EFI_SUCCESS);
  CommunicationReport good = platform_.CommunicationCall(0x88, 0, 0);
  ASSERT_TRUE(good.answered);
  auto* region = static_cast<uint8_t*>(platform_.Memory().CommunicationRegion());
  UINTN size = MmCommunication::kHeaderSize + sizeof(SMI_FUNCTION_COMMUNICATE) + 1;
  VariableTraffic before = platform_.Store().Traffic();

  EXPECT_EQ(platform_.Communicate(region, &size), EFI_INVALID_PARAMETER);
  EXPECT_EQ(platform_.Store().Traffic() - before, VariableTraffic{});
}

}  // namespace
}  // namespace tessaloran
