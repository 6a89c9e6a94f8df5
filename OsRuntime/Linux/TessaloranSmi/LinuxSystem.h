// The CallerSystem of a Linux target: ioperm, sched_setaffinity, a lock file
// in /run/lock, efivarfs at /sys/firmware/efi/efivars.
#pragma once

#include "CallerSystem.h"

namespace tessaloran::os {

class LinuxSystem final : public CallerSystem {
 public:
  std::optional<std::string> GainPortAccess() override;
  unsigned CurrentCpu() override;
  std::optional<std::string> PinToCpu(unsigned cpu) override;
  std::filesystem::path CallLockPath() override;
  std::filesystem::path EfivarfsRoot() override;
  bool EfivarfsMounted() override;
  void Pause(std::chrono::microseconds time) override;
  uint32_t RetrySeed() override;
};

}  // namespace tessaloran::os
