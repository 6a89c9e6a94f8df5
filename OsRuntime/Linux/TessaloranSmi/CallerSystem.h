// What tessaloran-smi needs of the operating system around a call: access to
// the APM control port, the processors to run on, the file that serialises
// callers, efivarfs, and time. LinuxSystem is the real one; a workstation's
// tests run the same commands on a simulated platform through their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tessaloran::os {

class CallerSystem {
 public:
  virtual ~CallerSystem() = default;

  // Gains the right to write the APM control port. nullopt on success, or
  // why not, as one phrase ("ioperm(0xB2): Operation not permitted").
  virtual std::optional<std::string> GainPortAccess() = 0;

  // The processor the program runs on now.
  virtual unsigned CurrentCpu() = 0;

  // Keeps the program on one processor from now on; nullopt on success, or
  // why not.
  virtual std::optional<std::string> PinToCpu(unsigned cpu) = 0;

  // The file whose exclusive lock serialises every caller on the machine.
  virtual std::filesystem::path CallLockPath() = 0;

  // Where efivarfs is mounted, unless --efivarfs says otherwise, and
  // whether it is mounted there (the directory exists either way).
  virtual std::filesystem::path EfivarfsRoot() = 0;
  virtual bool EfivarfsMounted() = 0;

  // Waits before a retry.
  virtual void Pause(std::chrono::microseconds time) = 0;

  // A seed for the jitter of retries, different for two callers that run at
  // the same time.
  virtual uint32_t RetrySeed() = 0;
};

}  // namespace tessaloran::os
