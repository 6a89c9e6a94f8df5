// A private directory for one test's store files, removed with its content.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace tessaloran::fpconfig_tests {

// Owns a freshly made directory for the life of the object and offers helpers to read, write and
// copy whole files in it.
class TempDirectory {
 public:
  TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fpconfig-test-XXXXXX").string();
    // mkdtemp replaces the X characters in the buffer itself, so the path is taken from it only
    // afterwards. A throw here leaves nothing to remove.
    if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    path_ = pattern;
  }
  ~TempDirectory() {
    std::error_code ignored;
    // Without owner rights on the directory its entries could not be removed. Errors are dropped
    // because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the same directory a second time.
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& content) {
  // The temporary stream closes at the end of the statement, so the content is written out before
  // the caller reads the file.
  std::ofstream(file, std::ios::binary) << content;
}

// A writable copy of one of Debian's OVMF variable stores.
inline std::filesystem::path CopyOvmfVars(const TempDirectory& directory, const std::string& name) {
  std::filesystem::path copy = directory / name;
  WriteBytes(copy, ReadBytes(std::filesystem::path("/usr/share/OVMF") / name));
  return copy;
}

}  // namespace tessaloran::fpconfig_tests
