/*
 * Prefers a file near the running program over the path fixed at build time. The two public
 * functions differ only in the folders they pass to FirstPresent, which tries them in order.
 */
#include "InstalledFiles.h"

#include <initializer_list>
#include <system_error>

namespace tessaloran {
namespace {

// The directory above the program's bin/.
std::filesystem::path ProgramTree() {
  // A program at /opt/t/bin/tool gives /opt/t; on failure the empty path makes FirstPresent keep
  // the built path.
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return program.parent_path().parent_path();
}

std::filesystem::path FirstPresent(const std::filesystem::path& builtPath, std::initializer_list<const char*> folders) {
  std::filesystem::path tree = ProgramTree();
  if (tree.empty()) return builtPath;
  for (const char* folder : folders) {
    std::filesystem::path candidate = tree / folder / builtPath.filename();
    std::error_code error;
    // With the error code overload, a candidate that cannot be examined counts as absent instead
    // of throwing.
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return builtPath;
}

}  // namespace

std::filesystem::path InstalledImage(const std::filesystem::path& builtPath) {
  return FirstPresent(builtPath, {"lib/tessaloran", "lib"});
}

std::filesystem::path InstalledModuleInf(const std::filesystem::path& builtPath) {
  return FirstPresent(builtPath, {"share/tessaloran"});
}

}  // namespace tessaloran
