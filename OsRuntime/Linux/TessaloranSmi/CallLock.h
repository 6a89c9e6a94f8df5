// The machine-wide lock that keeps two tessaloran-smi calls from raising
// SMIs at the same time: the dispatcher refuses both calls of an SMI that
// two CPUs raised (EFI_ACCESS_DENIED), so callers on one machine take turns.
// An exclusive flock on one file, held for the length of the call; the
// kernel drops it when the process ends, however it ends.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "CallerSystem.h"

namespace tessaloran::os {

class CallLock {
 public:
  CallLock() = default;
  CallLock(CallLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  CallLock& operator=(CallLock&&) = delete;
  CallLock(const CallLock&) = delete;
  CallLock& operator=(const CallLock&) = delete;
  ~CallLock();

  // Takes the lock on `path`, creating the file (mode 0600) if need be and
  // never following a symbolic link; waits up to `wait` for a caller that
  // holds it. Sets `error` and returns nullopt when it cannot.
  static std::optional<CallLock> Take(const std::filesystem::path& path, std::chrono::milliseconds wait,
                                      CallerSystem& system, std::string& error);

 private:
  explicit CallLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace tessaloran::os
