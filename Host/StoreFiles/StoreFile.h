// A store file on disk, in either format, opened for a command that reads it
// and perhaps writes it back.
//
// Opening settles everything that could stop the command or the write-back
// before the command does anything: "-" is refused (a store is read and
// written as a whole, which standard streams cannot do); a symbolic link is
// followed to the file it names (that file is the one written, and the link
// stays); anything but a regular file (a device node, a FIFO, a socket, a
// directory) is refused without being opened for writing; a file the user
// may not write, or that is read-only (no write permission bit, which even
// root's write would ignore), is refused for an update; the file is locked
// against QEMU and other runs (StoreLock.h), and a file another holds is
// refused; an image whose variable area is damaged (StoreDamage.h) is
// refused for an update, and read up to the damage otherwise.
//
// The lock is held until the StoreFile is destroyed. The write-back writes
// the file in place (FileWrite.h), and only when its content changed.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "StoreLock.h"
#include "VariableStoreDocument.h"

namespace tessaloran::storage {

// What to do when the file does not exist.
enum class MissingStore { kRefuse, kStartEmptyText };

// The file is held by another program (StoreLock.h); nothing was read.
class StoreBusyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class StoreFile {
 public:
  // Throws LocatedInputError naming the path for "-", a file that is not a
  // regular file, that cannot be read or parsed, a missing file (kRefuse),
  // and, for kUpdate, a file or directory that cannot be written and a
  // damaged image; StoreBusyError when another program holds the file.
  static StoreFile Open(const std::filesystem::path& path, StoreAccess access, MissingStore missing);

  StoreFile(StoreFile&& other) noexcept;
  StoreFile& operator=(StoreFile&& other) noexcept;
  StoreFile(const StoreFile&) = delete;
  StoreFile& operator=(const StoreFile&) = delete;
  ~StoreFile();

  VariableStoreDocument& Store() { return *store_; }
  const VariableStoreDocument& Store() const { return *store_; }
  // The file named, as the user gave it.
  const std::filesystem::path& Path() const { return path_; }
  bool Existed() const { return existed_; }
  // For a store opened to read: what is damaged, when something is
  // (StoreDamage.h); the variables are those before the damage.
  const std::optional<std::string>& Damage() const { return damage_; }

  // Writes the store back to the file (the target of a link) when its
  // content differs from what was read, durably, and returns whether it
  // wrote. Throws std::runtime_error naming the file when it cannot.
  bool Save();

 private:
  StoreFile() = default;
  void Close();

  std::filesystem::path path_;
  std::filesystem::path target_;
  std::unique_ptr<VariableStoreDocument> store_;
  std::string content_;  // as read, or as last saved
  std::optional<std::string> damage_;
  bool existed_ = false;
  int fd_ = -1;
};

}  // namespace tessaloran::storage
