#include "FileWrite.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tessaloran::storage {
namespace {

// Bytes that differ by less than this are written as one range: fewer
// writes, and a record is not split into pieces.
constexpr size_t kJoinGap = 64;

std::runtime_error WriteError(const std::string& name, int error) {
  return std::runtime_error(name + ": cannot write: " + std::strerror(error));
}

// Holds back the signals that end a run from the keyboard or a supervisor
// while a file is written, and lets them through afterwards: the run then
// ends with the file complete.
class DeferredSignals {
 public:
  DeferredSignals() {
    sigset_t deferred;
    sigemptyset(&deferred);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&deferred, signal);
    sigprocmask(SIG_BLOCK, &deferred, &previous_);
  }
  ~DeferredSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  DeferredSignals(const DeferredSignals&) = delete;
  DeferredSignals& operator=(const DeferredSignals&) = delete;

 private:
  sigset_t previous_{};
};

// Returns errno of the failure, or 0.
int WriteAt(int fd, std::string_view bytes, size_t offset) {
  while (!bytes.empty()) {
    ssize_t written = pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;
    bytes.remove_prefix(static_cast<size_t>(written));
    offset += static_cast<size_t>(written);
  }
  return 0;
}

struct Range {
  size_t offset = 0;
  size_t length = 0;
};

// The ranges of `after` that differ from `before` (bytes past the end of
// `before` differ), highest first.
std::vector<Range> ChangedRanges(std::string_view before, std::string_view after) {
  std::vector<Range> ranges;
  size_t offset = 0;
  while (offset < after.size()) {
    if (offset < before.size() && before[offset] == after[offset]) {
      ++offset;
      continue;
    }
    size_t end = offset + 1;
    size_t lastDifferent = offset;
    while (end < after.size() && end - lastDifferent <= kJoinGap) {
      if (end >= before.size() || before[end] != after[end]) lastDifferent = end;
      ++end;
    }
    ranges.push_back({offset, lastDifferent + 1 - offset});
    offset = lastDifferent + 1;
  }
  std::reverse(ranges.begin(), ranges.end());
  return ranges;
}

int Sync(int fd) {
  while (fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

void SyncDirectory(const std::filesystem::path& file) {
  std::filesystem::path directory = file.parent_path().empty() ? "." : file.parent_path();
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // A directory that cannot be flushed (some file systems refuse) still
  // holds the name; the file's own data was flushed.
  Sync(fd);
  close(fd);
}

}  // namespace

void RewriteInPlace(int fd, const std::string& name, std::string_view before, std::string_view after) {
  DeferredSignals deferred;
  if (after.size() > before.size()) {
    int error = posix_fallocate(fd, 0, static_cast<off_t>(after.size()));
    if (error != 0 && error != EOPNOTSUPP && error != EINVAL) throw WriteError(name, error);
  }
  std::vector<Range> ranges = ChangedRanges(before, after);
  for (size_t i = 0; i < ranges.size(); ++i) {
    if (int error = WriteAt(fd, after.substr(ranges[i].offset, ranges[i].length), ranges[i].offset); error != 0) {
      for (size_t j = 0; j <= i; ++j) {
        size_t offset = std::min(ranges[j].offset, before.size());
        size_t length = std::min(ranges[j].length, before.size() - offset);
        WriteAt(fd, before.substr(offset, length), offset);
      }
      if (ftruncate(fd, static_cast<off_t>(before.size())) != 0) {
        // The restore is as good as it gets; the first error is the one to name.
      }
      throw WriteError(name, error);
    }
  }
  if (after.size() != before.size() && ftruncate(fd, static_cast<off_t>(after.size())) != 0) {
    throw WriteError(name, errno);
  }
  if (int error = Sync(fd); error != 0) throw WriteError(name, error);
}

int CreateWithContent(const std::filesystem::path& file, std::string_view content) {
  DeferredSignals deferred;
  std::filesystem::path directory = file.parent_path().empty() ? "." : file.parent_path();
  bool unnamed = true;
  int fd = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    unnamed = false;
    fd = open(file.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
  }
  if (fd < 0) throw WriteError(file.string(), errno);

  int error = WriteAt(fd, content, 0);
  if (error == 0) error = Sync(fd);
  if (error == 0 && unnamed) {
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file.c_str(), AT_SYMLINK_FOLLOW) != 0) error = errno;
  }
  if (error != 0) {
    if (!unnamed) unlink(file.c_str());
    close(fd);
    if (error == EEXIST) {
      throw std::runtime_error(file.string() +
                               ": cannot write: another process created the file meanwhile; "
                               "it was left as that process wrote it");
    }
    throw WriteError(file.string(), error);
  }
  SyncDirectory(file);
  return fd;
}

}  // namespace tessaloran::storage
