// The real Linux pieces of tessaloran-smi that are safe on a workstation:
// pinning to a CPU and the efivarfs mount check. The port access is never
// taken here: on a workstation nothing may write the APM port.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "LinuxSystem.h"

namespace tessaloran::os {
namespace {

TEST(LinuxSystem, PinsToTheCpuItRunsOnAndRefusesOneThatIsNotThere) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  LinuxSystem system;

  unsigned cpu = system.CurrentCpu();
  EXPECT_EQ(system.PinToCpu(cpu), std::nullopt);
  EXPECT_EQ(system.CurrentCpu(), cpu);
  if (sysconf(_SC_NPROCESSORS_CONF) <= 1023) {
    EXPECT_EQ(system.PinToCpu(1023),
              std::optional<std::string>("CPU 1023 is not online or not allowed to this process"));
  }
  EXPECT_EQ(system.PinToCpu(1024), std::optional<std::string>("there is no CPU 1024"));

  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
}

TEST(LinuxSystem, ADirectoryIsNotEfivarfsUnlessEfivarfsIsMountedOnIt) {
  LinuxSystem system;
  EXPECT_EQ(system.EfivarfsRoot(), "/sys/firmware/efi/efivars");
  // A workstation booted by BIOS, or a container, has no efivarfs; one
  // booted by UEFI may. Either way the answer agrees with /proc/mounts.
  std::ifstream mounts("/proc/mounts");
  bool listed = false;
  for (std::string line; std::getline(mounts, line);) {
    listed = listed || line.find(" /sys/firmware/efi/efivars efivarfs ") != std::string::npos;
  }
  EXPECT_EQ(system.EfivarfsMounted(), listed);
}

}  // namespace
}  // namespace tessaloran::os
