/*
 * Lays the two variables into a simulated platform before booting it, then passes typed command
 * lines to a shell on that same platform, so a run sees what the latest boot and earlier runs left
 * in the store.
 */
#include "ToolBench.h"

#include <sstream>

namespace tessaloran::tool_tests {

ToolBench::ToolBench() = default;

BootReport ToolBench::Boot(std::optional<std::vector<uint8_t>> status, std::optional<std::vector<uint8_t>> record,
                           size_t cpus) {
  // A nullopt counts too: it removes what an earlier boot stored.
  platform.SetSecurityStatus(std::move(status));
  platform.SetRecord(std::move(record));
  platform.SetCpuCount(cpus);
  BootReport report = platform.Boot();
  // Comes after the boot, so that values left in the registers by booting are overwritten.
  for (size_t cpu = 0; cpu < cpus; ++cpu) platform.Cpus().Registers(cpu) = kUntouchedRegisters;
  return report;
}

ApplicationRun ToolBench::Run(std::string_view commandLine) {
  std::vector<std::string> words;
  std::istringstream in{std::string(commandLine)};
  for (std::string word; in >> word;) words.push_back(word);
  return shell.Run(DefaultToolImagePath(), words);
}

std::optional<Variable> ToolBench::SecurityStatus() const {
  return platform.Store().Find(kSecurityStatusVariableName, kSecurityStatusVariableGuid);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace tessaloran::tool_tests
