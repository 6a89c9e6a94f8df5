/*
 * Creates a uniquely named directory under the system's temporary path and removes it with its
 * content on destruction. Reads and writes are binary and whole-file, and failures to open or
 * write throw, so a broken setup ends the test early.
 */
#include "ScratchDirectory.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace tessaloran::test_support {

ScratchDirectory::ScratchDirectory() {
  // mkdtemp overwrites the six X in place, so the string holds the real name afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "tessaloran-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a scratch directory");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // Without its owner's rights the directory could not be emptied. Errors are dropped because a
  // destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchDirectory::Write(const std::string& name, const std::string& content) const {
  return WriteFile(path_ / name, content);
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::filesystem::path WriteFile(const std::filesystem::path& file, const std::string& content) {
  std::ofstream out(file, std::ios::binary);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file;
}

}  // namespace tessaloran::test_support
