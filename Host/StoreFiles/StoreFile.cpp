/*
 * Opens a store file, locks it, parses it and later writes it back through the same descriptor.
 * Open resolves links and checks the file's kind, then locks before it reads, so that programs
 * honouring the lock cannot change the content in between. Save compares the document's present
 * content with the bytes kept from the read. The descriptor carries the lock, so one StoreFile
 * owns it and closing it gives up the lock; a missing file has no descriptor until Save creates
 * it.
 */
#include "StoreFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "FileWrite.h"
#include "InputError.h"
#include "NvStoreImage.h"
#include "StoreDamage.h"

namespace tessaloran::storage {
namespace {

// Bounds the walk in LinkTarget, so that links forming a loop, such as a to b to a, end in ELOOP.
constexpr int kMaxLinkDepth = 40;

[[noreturn]] void Refuse(const std::filesystem::path& path, const std::string& message) {
  throw LocatedInputError(path.string(), std::nullopt, message);
}

[[noreturn]] void RefuseWithReason(const std::filesystem::path& path, const std::string& what, int error) {
  Refuse(path, what + ": " + std::strerror(error));
}

// The file a chain of symbolic links ends at, whether or not it exists.
std::filesystem::path LinkTarget(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    std::error_code error;
    // An error also reads as "not a link", so a dangling link yields its absent target, and the
    // stat in Open reports what is wrong.
    if (!std::filesystem::is_symlink(current, error)) return current;
    std::filesystem::path next = std::filesystem::read_symlink(current, error);
    if (error) Refuse(path, "cannot follow the symbolic link: " + error.message());
    // A relative link counts from the link's own directory: d/a naming b leads to d/b.
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  RefuseWithReason(path, "cannot follow the symbolic link", ELOOP);
}

const char* FileKind(mode_t mode) {
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

void RequireRegular(const std::filesystem::path& path, mode_t mode) {
  if (S_ISREG(mode)) return;
  if (S_ISDIR(mode)) RefuseWithReason(path, "cannot read", EISDIR);
  Refuse(path, std::string("not a regular file (") + FileKind(mode) +
                   "): a store is a file, and nothing else is read or written as one");
}

// A new file is linked into the directory, so the directory must take it.
void CheckDirectoryTakesNewFile(const std::filesystem::path& path, const std::filesystem::path& target) {
  std::filesystem::path directory = target.parent_path().empty() ? "." : target.parent_path();
  if (access(directory.c_str(), W_OK | X_OK) != 0) {
    Refuse(path,
           "the store file cannot be written back: its directory " + directory.string() + ": " + std::strerror(errno));
  }
}

std::string ReadAll(const std::filesystem::path& path, int fd) {
  std::string content;
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    // A signal can interrupt the read before any byte arrives; that is no failure, so it is tried
    // again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) RefuseWithReason(path, "cannot read", errno);
    if (got == 0) return content;
    content.append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace

// The default member initializers have set fd_ to -1 by now, so the Close in the assignment finds
// nothing to close.
StoreFile::StoreFile(StoreFile&& other) noexcept { *this = std::move(other); }

StoreFile& StoreFile::operator=(StoreFile&& other) noexcept {
  if (this != &other) {
    Close();
    path_ = std::move(other.path_);
    target_ = std::move(other.target_);
    store_ = std::move(other.store_);
    content_ = std::move(other.content_);
    damage_ = std::move(other.damage_);
    existed_ = other.existed_;
    // The source must give up the descriptor, or its destructor would close it and drop the lock
    // held here.
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

StoreFile::~StoreFile() { Close(); }

void StoreFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

StoreFile StoreFile::Open(const std::filesystem::path& path, StoreAccess access, MissingStore missing) {
  if (path == "-") {
    Refuse(path, "a store cannot be standard input or output: it is read and replaced as a whole; name a file");
  }
  StoreFile file;
  file.path_ = path;
  file.target_ = LinkTarget(path);

  // The kind is checked before the file is opened, so that a FIFO is not
  // waited on and a device is not opened for writing, and again on the open
  // file, which is the one used.
  struct stat status {};
  if (stat(file.target_.c_str(), &status) != 0) {
    if (errno != ENOENT) RefuseWithReason(path, "cannot read", errno);
    if (missing == MissingStore::kRefuse) RefuseWithReason(path, "cannot read", ENOENT);
    if (access == StoreAccess::kUpdate) CheckDirectoryTakesNewFile(path, file.target_);
    // With no file there is nothing to lock or read: fd_ stays -1, which makes Save create the
    // file even when the store is still empty.
    file.store_ = NewTextStore();
    return file;
  }
  RequireRegular(path, status.st_mode);
  bool update = access == StoreAccess::kUpdate;
  if (update && (status.st_mode & 0222) == 0) Refuse(path, "the store file is read-only; it would not be written back");

  int fd = open(file.target_.c_str(), (update ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    RefuseWithReason(path, update ? "the store file cannot be written back" : "cannot read", errno);
  }
  // Handed over at once, so that each throw below closes the descriptor through the destructor.
  file.fd_ = fd;
  file.existed_ = true;
  if (fstat(fd, &status) != 0) RefuseWithReason(path, "cannot read", errno);
  RequireRegular(path, status.st_mode);
  // O_NONBLOCK keeps the open from waiting if a FIFO took the path after the stat; it is not
  // wanted for the reads that follow.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (std::optional<std::string> busy = LockStoreFile(fd, access)) throw StoreBusyError(path.string() + ": " + *busy);

  file.content_ = ReadAll(path, fd);
  file.store_ = ParseStoreContent(file.content_, path.string());
  if (NvStoreImage* image = file.store_->Image()) file.damage_ = DescribeDamage(*image);
  if (update && file.damage_) {
    Refuse(path, *file.damage_ +
                     "; a damaged store is not written back (the firmware would drop what follows the "
                     "damage at its next boot)");
  }
  return file;
}

bool StoreFile::Save() {
  std::string content = store_->Content();
  if (fd_ >= 0 && content == content_) return false;
  if (fd_ >= 0) {
    RewriteInPlace(fd_, path_.string(), content_, content);
  } else {
    fd_ = CreateWithContent(target_, content);
  }
  // Updated only once the write has succeeded, so after a throw a later Save still sees a
  // difference and tries again.
  content_ = std::move(content);
  return true;
}

}  // namespace tessaloran::storage
