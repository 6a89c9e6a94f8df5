/*
 * Boots a simulated platform once with its default modules and checks the boot status, the
 * variable reads and the service state that results.
 */
#include <gtest/gtest.h>

#include "SimulatedPlatform.h"

using namespace tessaloran;

TEST(PlatformSmoke, BootsWithEnabledService) {
  SimulatedPlatform platform;
  platform.SetSecurityStatus(std::vector<uint8_t>{1});
  // Little-endian: 78 56 34 12 reads as the key 0x12345678.
  platform.SetRecord(std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12, 0x01, 0x00});
  BootReport boot = platform.Boot();
  EXPECT_EQ(boot.status, EFI_SUCCESS);
  EXPECT_EQ(boot.traffic.gets, 2u);
  ServiceState state = platform.State();
  EXPECT_TRUE(state.enabled);
  EXPECT_EQ(state.lock, 1);
  EXPECT_EQ(state.key, 0x12345678u);
}
