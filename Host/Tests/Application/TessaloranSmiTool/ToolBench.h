// A simulated platform with the dispatcher module and the driver, and the
// UEFI Shell that runs the TessaloranSmiTool application on it: the bench
// of the tool's tests. Command lines are given as the shell user types them
// after the tool's name.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "SimulatedPlatform.h"
#include "StatusPrinting.h"
#include "UefiShell.h"

namespace tessaloran::tool_tests {

using test_support::Status;

// Records as the driver keeps them: LockKey[4], Flags, Encoding.
inline const std::vector<uint8_t> kUnlockedRecord = {0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
// Locked with kHeldKey, the key stored permuted (Encoding 1).
inline const std::vector<uint8_t> kLockedRecord = {0x87, 0xE2, 0xA4, 0xC0, 0x01, 0x01};
inline constexpr UINT32 kHeldKey = 0x12345678;

// Registers no CPU holds at reset, to see which CPU an SMI touched.
inline constexpr CpuRegisters kUntouchedRegisters{0x1111, 0x2222, 0x3333, 0x4444};

class ToolBench {
 public:
  ToolBench();

  // Lays down both variables (nullopt: missing) and boots a platform of
  // `cpus` CPUs, every one holding kUntouchedRegisters.
  BootReport Boot(std::optional<std::vector<uint8_t>> status, std::optional<std::vector<uint8_t>> record,
                  size_t cpus = 1);
  // The services enabled, with `record`.
  BootReport Boot(const std::vector<uint8_t>& record = kUnlockedRecord, size_t cpus = 1) {
    return Boot(std::vector<uint8_t>{0x01}, record, cpus);
  }

  // Runs "TessaloranSmiTool COMMANDLINE" (words split at spaces).
  ApplicationRun Run(std::string_view commandLine);

  std::optional<Variable> SecurityStatus() const;

  SimulatedPlatform platform;
  UefiShell shell{platform};
};

// The lines of a text, without their newlines.
std::vector<std::string> Lines(const std::string& text);

}  // namespace tessaloran::tool_tests
