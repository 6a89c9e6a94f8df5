// A simulated platform at OS runtime with the dispatcher module and the
// driver, and Linux on it running tessaloran-smi's sources: the bench of
// the OS caller's tests. Command lines are given as a user types them after
// the program's name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SimulatedLinux.h"
#include "SimulatedPlatform.h"

namespace tessaloran::os_tests {

// Records as the driver keeps them: LockKey[4], Flags, Encoding.
inline const std::vector<uint8_t> kUnlockedRecord = {0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
// Locked with key 0x12345678, the key stored permuted (Encoding 1).
inline const std::vector<uint8_t> kLockedRecord = {0x87, 0xE2, 0xA4, 0xC0, 0x01, 0x01};

class OsBench {
 public:
  // Both variables laid down (nullopt: missing), a boot on `cpus` CPUs, and
  // ExitBootServices.
  explicit OsBench(std::optional<std::vector<uint8_t>> record = kUnlockedRecord, std::vector<uint8_t> status = {0x01},
                   size_t cpus = 2);

  // "tessaloran-smi COMMANDLINE" (words split at spaces), `input` on
  // standard input.
  os_sim::OsRun Run(std::string_view commandLine, const std::string& input = "");

  SimulatedPlatform platform;
  os_sim::SimulatedLinux os{platform};
};

}  // namespace tessaloran::os_tests
