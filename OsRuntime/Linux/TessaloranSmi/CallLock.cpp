/*
 * Takes an exclusive flock by polling, and gives it up when the owning object is destroyed.
 */
#include "CallLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tessaloran::os {

// A moved-from lock holds -1 and closes nothing, so the descriptor is closed once.
CallLock::~CallLock() {
  if (fd_ >= 0) close(fd_);  // closing the only descriptor releases the flock
}

std::optional<CallLock> CallLock::Take(const std::filesystem::path& path, std::chrono::milliseconds wait,
                                       CallerSystem& system, std::string& error) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot open the lock file " + path.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  // Owns the descriptor from here on, so the error returns below close it too.
  CallLock lock(fd);
  constexpr std::chrono::milliseconds kPoll{10};
  // Counts the pauses, not clock time; a wait of 5000 ms means up to 501 attempts.
  for (std::chrono::milliseconds waited{0};; waited += kPoll) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      error = "cannot lock " + path.string() + ": " + std::strerror(errno);
      return std::nullopt;
    }
    if (waited >= wait) break;
    system.Pause(kPoll);
  }
  error = "another caller has held " + path.string() + " for " + std::to_string(wait.count()) + " ms";
  return std::nullopt;
}

}  // namespace tessaloran::os
