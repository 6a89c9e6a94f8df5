// Debian's stock OVMF variable stores (the ovmf package), which tests copy
// before they change them.
#pragma once

#include <filesystem>
#include <string>

#include "ScratchDirectory.h"

namespace tessaloran::test_support {

// A writable copy of /usr/share/OVMF/`name` in `directory`, as `copyName`
// (the store's own name when empty).
inline std::filesystem::path CopyOvmfVars(const ScratchDirectory& directory, const std::string& name,
                                          const std::string& copyName = "") {
  return directory.Write(copyName.empty() ? name : copyName, ReadFile(std::filesystem::path("/usr/share/OVMF") / name));
}

}  // namespace tessaloran::test_support
