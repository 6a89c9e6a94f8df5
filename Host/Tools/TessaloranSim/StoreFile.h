// The store file: the platform's variables kept between runs, one a line,
//   NAME GUID ATTRS HEX
// e.g. "OrvaneSecurityStatus 6FFDA036-D369-48D9-99A7-4BD7C3102D2C 0x00000007 01",
// with '#' comments and blank lines. Names are printable ASCII.
#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "VariableStore.h"

namespace tessaloran::sim {

struct StoredVariable {
  std::u16string name;
  EFI_GUID guid{};
  Variable variable;
};

// Parses store text. Throws LocatedInputError naming `source` and the line
// of the first malformed or repeated variable.
std::vector<StoredVariable> ParseStoreText(std::istream& in, const std::string& source);

// Store text for the variables, in their order, with a header comment.
std::string StoreText(const std::vector<StoredVariable>& variables);

// The variables of a store file; nullopt when the file does not exist.
// Throws LocatedInputError when it cannot be read or is malformed.
std::optional<std::vector<StoredVariable>> ReadStoreFile(const std::filesystem::path& file);

// Replaces the file as a whole (see WriteFileAtomically); throws
// std::runtime_error naming the file when it cannot be written.
void WriteStoreFile(const std::filesystem::path& file, const std::vector<StoredVariable>& variables);

}  // namespace tessaloran::sim
