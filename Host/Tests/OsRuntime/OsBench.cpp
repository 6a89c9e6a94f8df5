/*
 * Lays down CPU count, status and record before Boot, because the status is judged at boot, then
 * ends boot services; Run splits at whitespace without quoting, so no argument can contain a
 * space.
 */
#include "OsBench.h"

#include <sstream>

namespace tessaloran::os_tests {

OsBench::OsBench(std::optional<std::vector<uint8_t>> record, std::vector<uint8_t> status, size_t cpus) {
  platform.SetCpuCount(cpus);
  platform.SetSecurityStatus(std::move(status));
  platform.SetRecord(std::move(record));
  platform.Boot();
  platform.ExitBootServices();
}

os_sim::OsRun OsBench::Run(std::string_view commandLine, const std::string& input) {
  std::vector<std::string> arguments;
  std::istringstream words{std::string(commandLine)};
  for (std::string word; words >> word;) arguments.push_back(word);
  return os.Run(arguments, input);
}

}  // namespace tessaloran::os_tests
