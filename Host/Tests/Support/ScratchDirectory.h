// A private directory for one test's files, removed with everything in it
// when the test ends, even after the test took its write permission away.
#pragma once

#include <filesystem>
#include <string>

namespace tessaloran::test_support {

class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  // Writes `content` to a file of the directory and returns its path.
  std::filesystem::path Write(const std::string& name, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

// The whole content of a file, byte for byte; throws when it cannot be read.
std::string ReadFile(const std::filesystem::path& file);

// Replaces a file's content with `content`, byte for byte, and returns its
// path; throws when it cannot be written.
std::filesystem::path WriteFile(const std::filesystem::path& file, const std::string& content);

}  // namespace tessaloran::test_support
