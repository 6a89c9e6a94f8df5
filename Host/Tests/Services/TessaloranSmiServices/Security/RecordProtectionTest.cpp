// The record is SMM's alone once the driver has loaded it: the operating
// system (through the runtime services, after ExitBootServices) can neither
// rewrite nor delete it, while the driver's own writes go on. The attack
// is the one that released the lock without its key before: a root process
// writing the record through efivarfs with a key of its own, or deleting it.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "SimulatedPlatform.h"
#include "SmiContract.h"
#include "StatusPrinting.h"

namespace tessaloran {
namespace {

using Which = SimulatedPlatform::ServiceVariable;

constexpr UINT32 kKey = 0x12345678;
constexpr UINT32 kAttackerKey = 0x0D0D0D0D;
using contract::kResultKeyMismatch;
using contract::kResultLocked;
const std::vector<uint8_t> kUnlockedRecord = {0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
// Locked with the attacker's key, stored plain (Encoding 0).
const std::vector<uint8_t> kForgedRecord = {0x0D, 0x0D, 0x0D, 0x0D, 0x01, 0x00};

using test_support::Status;

// A provisioned board whose driver has set the lock, handed to an OS.
struct LockedBoardAtOsRuntime {
  SimulatedPlatform platform;
  std::vector<uint8_t> lockedRecord;

  LockedBoardAtOsRuntime() {
    platform.SetSecurityStatus(std::vector<uint8_t>{0x01});
    platform.SetRecord(kUnlockedRecord);
    EXPECT_EQ(Status{platform.Boot().status}, Status{EFI_SUCCESS});
    EXPECT_EQ(Status{platform.Smi(0x85, kKey).status}, Status{EFI_SUCCESS});
    lockedRecord = platform.Record()->data;
    platform.ExitBootServices();
  }
};

TEST(RecordProtection, TheOsCannotReplaceOrDeleteTheRecordAndTheLockHolds) {
  LockedBoardAtOsRuntime board;
  SimulatedPlatform& platform = board.platform;

  for (UINT32 attributes : {0x7u, 0x3u, 0x6u}) {
    SCOPED_TRACE(attributes);
    EXPECT_EQ(Status{platform.RuntimeSetVariable(Which::kRecord, kForgedRecord, attributes)},
              Status{EFI_WRITE_PROTECTED});
  }
  EXPECT_EQ(Status{platform.RuntimeSetVariable(Which::kRecord, std::nullopt)}, Status{EFI_WRITE_PROTECTED});
  EXPECT_EQ(platform.Record()->data, board.lockedRecord);

  // The attacker's key releases nothing; the holder's does, and the driver
  // goes on writing the record at OS runtime.
  EXPECT_EQ(platform.Smi(0x87, kAttackerKey).result, kResultKeyMismatch);
  SmiReport release = platform.Smi(0x87, kKey);
  EXPECT_EQ(Status{release.status}, Status{EFI_SUCCESS});
  EXPECT_EQ(release.result, 0u);
  EXPECT_EQ(platform.Record()->data, kUnlockedRecord);
  EXPECT_EQ(Status{platform.Smi(0x85, kAttackerKey).status}, Status{EFI_SUCCESS});
  EXPECT_EQ(platform.Smi(0x88).result, kResultLocked);
  EXPECT_EQ(Status{platform.Smi(0x8D).status}, Status{EFI_SUCCESS});
  EXPECT_EQ(platform.Record()->data[4], 0x03);
}

TEST(RecordProtection, TheProtectionOutlivesEveryBootThatLoadsTheRecord) {
  LockedBoardAtOsRuntime board;
  SimulatedPlatform& platform = board.platform;
  ASSERT_EQ(Status{platform.Boot().status}, Status{EFI_SUCCESS});
  // From the shell, after End of DXE, and from the OS.
  EXPECT_EQ(Status{platform.RuntimeSetVariable(Which::kRecord, kForgedRecord)}, Status{EFI_WRITE_PROTECTED});
  platform.ExitBootServices();
  EXPECT_EQ(Status{platform.RuntimeSetVariable(Which::kRecord, std::nullopt)}, Status{EFI_WRITE_PROTECTED});
  EXPECT_EQ(platform.Record()->data, board.lockedRecord);
}

TEST(RecordProtection, OnlyTheRecordIsMadeReadOnly) {
  LockedBoardAtOsRuntime board;
  const auto& properties = board.platform.Store().Checks().Properties();
  ASSERT_EQ(properties.size(), 1u);
  const auto& [key, property] = *properties.begin();
  EXPECT_EQ(key.name, kFpConfigVariableName);
  EXPECT_EQ(key.guid, kFpConfigVariableGuid);
  EXPECT_EQ(property.Revision, VAR_CHECK_VARIABLE_PROPERTY_REVISION);
  EXPECT_EQ(property.Property, VAR_CHECK_VARIABLE_PROPERTY_READ_ONLY);
  // Nothing that would hold back the driver's own writes.
  EXPECT_EQ(property.Attributes, 0u);
  EXPECT_EQ(property.MinSize, 0u);
  EXPECT_EQ(property.MaxSize, MAX_UINTN);
}

// A board without a record can be provisioned, once: the boot that loads
// the record protects it.
TEST(RecordProtection, AFreshBoardIsProvisionedOnce) {
  SimulatedPlatform platform;
  platform.SetSecurityStatus(std::vector<uint8_t>{0x01});
  ASSERT_EQ(Status{platform.Boot().status}, Status{EFI_SUCCESS});
  EXPECT_TRUE(platform.Store().Checks().Properties().empty());
  platform.ExitBootServices();
  EXPECT_EQ(Status{platform.RuntimeSetVariable(Which::kRecord, kUnlockedRecord)}, Status{EFI_SUCCESS});

  ASSERT_EQ(Status{platform.Boot().status}, Status{EFI_SUCCESS});
  platform.ExitBootServices();
  EXPECT_EQ(Status{platform.RuntimeSetVariable(Which::kRecord, kForgedRecord)}, Status{EFI_WRITE_PROTECTED});
  EXPECT_EQ(Status{platform.Smi(0x85, kKey).status}, Status{EFI_SUCCESS});
  EXPECT_EQ(platform.Smi(0x88).result, kResultLocked);
}

// A record the load cannot read (longer than six bytes) is not protected,
// so that it can be provisioned again.
TEST(RecordProtection, ARecordTheLoadCannotReadStaysOpen) {
  SimulatedPlatform platform;
  platform.SetSecurityStatus(std::vector<uint8_t>{0x01});
  platform.SetRecord(std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00});
  ASSERT_EQ(Status{platform.Boot().status}, Status{EFI_SUCCESS});
  platform.ExitBootServices();
  EXPECT_EQ(Status{platform.RuntimeSetVariable(Which::kRecord, std::nullopt)}, Status{EFI_SUCCESS});
  EXPECT_EQ(Status{platform.RuntimeSetVariable(Which::kRecord, kUnlockedRecord)}, Status{EFI_SUCCESS});
}

// Without the variable check protocol the driver starts and serves as
// before; what the platform loses is the protection.
TEST(RecordProtection, WithoutTheVarCheckProtocolTheDriverServesUnprotected) {
  SimulatedPlatform platform;
  platform.SetVarCheckPresent(false);
  platform.SetSecurityStatus(std::vector<uint8_t>{0x01});
  platform.SetRecord(kUnlockedRecord);
  BootReport boot = platform.Boot();
  EXPECT_EQ(Status{boot.status}, Status{EFI_SUCCESS});
  EXPECT_EQ(boot.registered, (std::vector<UINTN>{0x85, 0x87, 0x88, 0x8D, 0x8E}));
  EXPECT_EQ(Status{platform.Smi(0x85, kKey).status}, Status{EFI_SUCCESS});
  platform.ExitBootServices();

  EXPECT_EQ(Status{platform.RuntimeSetVariable(Which::kRecord, kForgedRecord)}, Status{EFI_SUCCESS});
  EXPECT_EQ(platform.Smi(0x87, kAttackerKey).result, 0u);
}

// The platform's status lock module makes an existing status read-only
// outside SMM with the same mechanism; a board without one can be
// provisioned once.
TEST(RecordProtection, ThePlatformsStatusLockRefusesTheOs) {
  SimulatedPlatform platform;
  platform.SetSecurityStatusLockPresent(true);
  platform.SetRecord(kUnlockedRecord);
  EXPECT_EQ(Status{platform.Boot().status}, Status{EFI_UNSUPPORTED});
  platform.ExitBootServices();
  EXPECT_EQ(Status{platform.RuntimeSetVariable(Which::kSecurityStatus, std::vector<uint8_t>{0x01})},
            Status{EFI_SUCCESS});

  ASSERT_EQ(Status{platform.Boot().status}, Status{EFI_SUCCESS});
  platform.ExitBootServices();
  EXPECT_EQ(Status{platform.RuntimeSetVariable(Which::kSecurityStatus, std::vector<uint8_t>{0x00})},
            Status{EFI_WRITE_PROTECTED});
  EXPECT_EQ(Status{platform.RuntimeSetVariable(Which::kSecurityStatus, std::nullopt)}, Status{EFI_WRITE_PROTECTED});
  EXPECT_EQ(platform.Store().Find(kSecurityStatusVariableName, kSecurityStatusVariableGuid)->data,
            std::vector<uint8_t>{0x01});
  EXPECT_EQ(platform.Store().Checks().Properties().size(), 2u);
}

}  // namespace
}  // namespace tessaloran
