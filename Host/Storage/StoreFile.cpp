/*
 * Opens a store file, parses it into a document held in memory, and later replaces the file with
 * that document's content. Open resolves symbolic links first, then looks at what the target is,
 * then checks permissions for an update, and reads last, so a refusal costs no parsing. Refusals
 * name the path the user gave, while the file work uses the resolved target. That target is kept
 * in the object, so Save writes to the file that was checked without following the link again.
 */
#include "StoreFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "AtomicFile.h"
#include "InputError.h"

namespace tessaloran::storage {
namespace {

// Ends the walk when links point at each other in a circle.
constexpr int kMaxLinkDepth = 40;

[[noreturn]] void Refuse(const std::filesystem::path& path, const std::string& message) {
  throw LocatedInputError(path.string(), std::nullopt, message);
}

// The file a chain of symbolic links ends at, whether or not it exists.
std::filesystem::path LinkTarget(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    std::error_code error;
    // Also false for a path that does not exist, so a dangling link yields the missing file's own
    // path, which is where a new store would then be created.
    if (!std::filesystem::is_symlink(current, error)) return current;
    std::filesystem::path next = std::filesystem::read_symlink(current, error);
    if (error) Refuse(path, "cannot follow the symbolic link: " + error.message());
    // A relative link counts from the directory that holds the link, not from the working
    // directory: /a/link pointing to ../b/store becomes /a/../b/store.
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  Refuse(path, "cannot follow the symbolic link: " + std::string(std::strerror(ELOOP)));
}

void CheckWritable(const std::filesystem::path& path, const std::filesystem::path& target, bool exists) {
  if (exists) {
    struct stat status {};
    if (stat(target.c_str(), &status) != 0) Refuse(path, std::string("cannot read: ") + std::strerror(errno));
    // The mode is tested apart from access(), which succeeds for root even when no write bit is
    // set.
    if ((status.st_mode & 0222) == 0) Refuse(path, "the store file is read-only; it would not be written back");
    if (access(target.c_str(), W_OK) != 0) {
      Refuse(path, std::string("the store file cannot be written back: ") + std::strerror(errno));
    }
  }
  // The new content is renamed into place, so the directory must take a
  // new entry.
  std::filesystem::path directory = target.parent_path().empty() ? "." : target.parent_path();
  // Adding an entry needs both write and search permission on the directory. For a file that does
  // not exist yet this is the only check made.
  if (access(directory.c_str(), W_OK | X_OK) != 0) {
    Refuse(path,
           "the store file cannot be written back: its directory " + directory.string() + ": " + std::strerror(errno));
  }
}

std::string ReadContent(const std::filesystem::path& path, const std::filesystem::path& target) {
  std::ifstream in(target, std::ios::binary);
  if (!in) Refuse(path, std::string("cannot read: ") + std::strerror(errno));
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) Refuse(path, "cannot read: input error");
  return content;
}

}  // namespace

StoreFile StoreFile::Open(const std::filesystem::path& path, StoreAccess access, MissingStore missing) {
  // Only the exact name "-" is refused; a file really called that can be reached as "./-".
  if (path == "-") {
    Refuse(path, "a store cannot be standard input or output: it is read and replaced as a whole; name a file");
  }
  std::filesystem::path target = LinkTarget(path);
  std::error_code error;
  // This overload does not throw for a missing file, which leaves the choice between refusing and
  // starting empty to the lines below.
  std::filesystem::file_status status = std::filesystem::status(target, error);
  bool exists = std::filesystem::exists(status);
  if (std::filesystem::is_directory(status)) Refuse(path, std::string("cannot read: ") + std::strerror(EISDIR));
  if (!exists && missing == MissingStore::kRefuse) Refuse(path, std::string("cannot read: ") + std::strerror(ENOENT));
  if (access == StoreAccess::kUpdate) CheckWritable(path, target, exists);

  // A missing file starts as an empty text store in memory; nothing is created on disk before
  // Save.
  std::unique_ptr<VariableStoreDocument> store =
      exists ? ParseStoreContent(ReadContent(path, target), path.string()) : NewTextStore();
  return StoreFile(path, target, std::move(store), exists);
}

// Leaves existed_ alone, so Existed() goes on telling what Open found.
void StoreFile::Save() const { WriteFileAtomically(target_, store_->Content()); }

}  // namespace tessaloran::storage
