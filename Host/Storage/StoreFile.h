// A store file on disk, in either format, opened for a command that reads it
// and perhaps writes it back.
//
// Opening for update settles everything that could stop the write-back
// before the command does anything: "-" is refused (a store is read and
// replaced as a whole, which standard streams cannot do), a symbolic link is
// followed to the file it names (that file is the one replaced, and the link
// stays), and a file the user may not write, or that is read-only (no write
// permission bit, which even root's write would ignore), is refused. The
// write-back replaces the file through a temporary file and a rename, so a
// reader sees the old content or the new, never half.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "VariableStoreDocument.h"

namespace tessaloran::storage {

enum class StoreAccess { kRead, kUpdate };

// What to do when the file does not exist.
enum class MissingStore { kRefuse, kStartEmptyText };

class StoreFile {
 public:
  // Throws LocatedInputError naming the path for "-", a directory, a file
  // that cannot be read or parsed, a missing file (kRefuse), and, for
  // kUpdate, a file or directory that cannot be written.
  static StoreFile Open(const std::filesystem::path& path, StoreAccess access, MissingStore missing);

  VariableStoreDocument& Store() { return *store_; }
  const VariableStoreDocument& Store() const { return *store_; }
  // The file named, as the user gave it.
  const std::filesystem::path& Path() const { return path_; }
  bool Existed() const { return existed_; }

  // Writes the store back to the file (the target of a link). Throws
  // std::runtime_error naming the file when it cannot; the file is then as
  // it was.
  void Save() const;

 private:
  StoreFile(std::filesystem::path path, std::filesystem::path target, std::unique_ptr<VariableStoreDocument> store,
            bool existed)
      : path_(std::move(path)), target_(std::move(target)), store_(std::move(store)), existed_(existed) {}

  std::filesystem::path path_;
  std::filesystem::path target_;
  std::unique_ptr<VariableStoreDocument> store_;
  bool existed_ = false;
};

}  // namespace tessaloran::storage
