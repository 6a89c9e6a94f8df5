/*
 * Takes byte-range locks on an open store file and tests for those of others. LockStoreFile turns
 * the access into two bit masks, held and shared, sets every lock they call for, and only then
 * tests the bytes that would conflict. Locks set before a refusal stay until the caller closes the
 * descriptor.
 */
#include "StoreLock.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace tessaloran::storage {
namespace {

// QEMU's lock bytes (block/file-posix.c) and its permission bits.
constexpr off_t kPermissionBase = 100;
constexpr off_t kUnsharedBase = 200;
constexpr int kConsistentRead = 0;
constexpr int kWrite = 1;
constexpr int kWriteUnchanged = 2;
constexpr int kResize = 3;
constexpr int kPermissionCount = 4;

// The empty braces zero l_pid, which the OFD commands require to be 0.
struct flock ByteRange(short type, off_t start, off_t length) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = start;
  range.l_len = length;
  return range;
}

// Sets a shared lock on one byte; errno is kept for the caller.
bool ShareByte(int fd, off_t byte) {
  struct flock range = ByteRange(F_RDLCK, byte, 1);
  return fcntl(fd, F_OFD_SETLK, &range) == 0;
}

// Whether another open file holds a lock on the byte: an exclusive lock
// could not be set there. Our own locks never conflict with the test.
bool HeldElsewhere(int fd, off_t byte, int& error) {
  struct flock range = ByteRange(F_WRLCK, byte, 1);
  if (fcntl(fd, F_OFD_GETLK, &range) != 0) {
    error = errno;
    return false;
  }
  // F_OFD_GETLK sets l_type to F_UNLCK when nothing conflicts, and otherwise fills range with the
  // conflicting lock.
  return range.l_type != F_UNLCK;
}

const char* PermissionName(int permission) {
  switch (permission) {
    case kConsistentRead:
      return "consistent read";
    case kWrite:
      return "write";
    case kWriteUnchanged:
      return "write unchanged";
    case kResize:
      return "resize";
    default:
      return "unknown";
  }
}

std::string Busy(const char* what, int permission) {
  return std::string("in use by another process (it holds ") + what + " \"" + PermissionName(permission) +
         "\" lock: a QEMU using it as a drive, or another fpconfig or tessaloran-sim run); nothing was read or "
         "changed";
}

}  // namespace

std::optional<std::string> LockStoreFile(int fd, StoreAccess access) {
  bool update = access == StoreAccess::kUpdate;
  unsigned every = (1u << kPermissionCount) - 1;
  unsigned held = update ? every : 1u << kConsistentRead;
  // An update has held 1111 and shared 0000, so it locks bytes 100 to 103 and 200 to 203. A read
  // has held 0001 and shared 0101, so it locks 100, 201 and 203.
  unsigned shared = update ? 0u : (1u << kConsistentRead) | (1u << kWriteUnchanged);

  for (int permission = 0; permission < kPermissionCount; ++permission) {
    unsigned bit = 1u << permission;
    bool ok = ((held & bit) == 0 || ShareByte(fd, kPermissionBase + permission)) &&
              ((shared & bit) != 0 || ShareByte(fd, kUnsharedBase + permission));
    if (ok) continue;
    // The && stops at the first failing call, so errno is still that call's. A shared lock is
    // refused this way only over another's exclusive one.
    if (errno == EAGAIN || errno == EACCES) return Busy("a", permission);
    return std::string("cannot lock the file: ") + std::strerror(errno);
  }
  for (int permission = 0; permission < kPermissionCount; ++permission) {
    unsigned bit = 1u << permission;
    int error = 0;
    // Two readers pass: each tests 200, 101 and 103, which neither locks. A reader beside an
    // updater finds 200 locked.
    if ((held & bit) != 0 && HeldElsewhere(fd, kUnsharedBase + permission, error)) {
      return Busy("an exclusive", permission);
    }
    if ((shared & bit) == 0 && HeldElsewhere(fd, kPermissionBase + permission, error)) {
      return Busy("a", permission);
    }
    if (error != 0) return std::string("cannot test the file's locks: ") + std::strerror(error);
  }
  return std::nullopt;
}

}  // namespace tessaloran::storage
