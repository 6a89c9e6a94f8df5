/*
 * Replaces a file's content in one step: the new content goes to a temporary file in the same
 * directory, which is then renamed over the target. A failure before the rename throws, leaves the
 * target as it was and removes the temporary file.
 */
#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tessaloran {
namespace {

// Takes the error by value, so building the message cannot disturb the errno being reported.
std::runtime_error WriteError(const std::filesystem::path& file, int error) {
  return std::runtime_error(file.string() + ": cannot write: " + std::strerror(error));
}

// A temporary file beside the target, removed unless it was renamed into
// place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& target) : target_(target) {
    // A bare file name has an empty parent path. The temporary file must share the target's
    // directory because rename does not work across file systems.
    std::filesystem::path directory = target.parent_path().empty() ? "." : target.parent_path();
    path_ = (directory / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
    // Replaces the X characters in path_ with the name it created.
    fd_ = mkstemp(path_.data());
    if (fd_ < 0) throw WriteError(target_, errno);
  }
  ~TemporaryFile() {
    if (fd_ >= 0) close(fd_);
    if (!renamed_) unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  void Write(std::string_view content) {
    while (!content.empty()) {
      ssize_t written = write(fd_, content.data(), content.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) throw WriteError(target_, errno);
      // A write may take only part of the content; the loop goes on with the rest.
      content.remove_prefix(static_cast<size_t>(written));
    }
  }

  void SetMode(mode_t mode) {
    if (fchmod(fd_, mode) != 0) throw WriteError(target_, errno);
  }

  // Flushes the content to the device before the rename makes it visible,
  // so a crash cannot leave the name pointing at an empty file.
  void RenameOverTarget() {
    if (fsync(fd_) != 0) throw WriteError(target_, errno);
    int fd = fd_;
    // Given up before close, so that the destructor does not close the descriptor again if close
    // fails.
    fd_ = -1;
    if (close(fd) != 0) throw WriteError(target_, errno);
    if (rename(path_.c_str(), target_.c_str()) != 0) throw WriteError(target_, errno);
    renamed_ = true;
  }

 private:
  std::filesystem::path target_;
  std::string path_;
  int fd_ = -1;
  bool renamed_ = false;
};

// The mask can only be read by setting it, so it is put back at once. A mask of 022 gives mode
// 0644.
mode_t ModeForNewFile() {
  mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& file, std::string_view content) {
  struct stat existing {};
  // An existing file keeps its permission bits; without this the result would have mkstemp's
  // owner-only mode.
  mode_t mode = stat(file.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : ModeForNewFile();
  TemporaryFile temporary(file);
  temporary.Write(content);
  temporary.SetMode(mode);
  temporary.RenameOverTarget();
}

}  // namespace tessaloran
