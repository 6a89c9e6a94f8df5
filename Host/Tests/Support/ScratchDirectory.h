// A private directory for one test's files, removed with everything in it
// when the test ends.
#pragma once

#include <filesystem>
#include <string>

namespace tessaloran::sim_tests {

class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  // Writes `content` to a file of the directory and returns its path.
  std::filesystem::path Write(const std::string& name, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

// The whole content of a file, byte for byte.
std::string ReadFile(const std::filesystem::path& file);

}  // namespace tessaloran::sim_tests
