// A store file as the tools open and write it: only regular files, locked
// the way QEMU locks its drives, a damaged image never written, and a write
// back that keeps the file the file it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "InputError.h"
#include "OvmfVars.h"
#include "ScratchDirectory.h"
#include "StoreFile.h"

namespace tessaloran::storage_tests {
namespace {

using storage::MissingStore;
using storage::StoreAccess;
using storage::StoredVariable;
using storage::StoreFile;
using test_support::CopyOvmfVars;
using test_support::ReadFile;
using test_support::ScratchDirectory;
using test_support::WriteFile;

const EFI_GUID kGuid = {0x89EFE6DE, 0x9CF2, 0x4B7F, {0x8F, 0x0B, 0xAE, 0xBB, 0xA5, 0xA2, 0x5B, 0x26}};

std::filesystem::path OvmfCopy(const ScratchDirectory& directory) {
  return CopyOvmfVars(directory, "OVMF_VARS_4M.fd", "vars.fd");
}

// Turns the result of an open into text, so one comparison checks both the exception's type and
// its wording. A LocatedInputError gives its bare message, and another standard exception gets a
// prefix that no expected text starts with. The opened StoreFile is a temporary and is gone before
// "opened" is returned, so no lock outlasts the call.
std::string OpenError(const std::filesystem::path& path, StoreAccess access) {
  try {
    StoreFile::Open(path, access, MissingStore::kRefuse);
  } catch (const LocatedInputError& error) {
    return error.what();
  } catch (const std::exception& error) {
    return std::string("other error: ") + error.what();
  }
  return "opened";
}

// The shared byte locks a running QEMU holds on a writable pflash drive:
// consistent read (byte 100) and write (byte 101), on its own open file.
class QemuDriveLocks {
 public:
  // An open-file-description lock belongs to this open(), not to the process, so it conflicts with
  // a StoreFile opened by the same test just as a lock of a separate QEMU process would.
  explicit QemuDriveLocks(const std::filesystem::path& file) : fd_(open(file.c_str(), O_RDWR)) {
    for (off_t byte : {100, 101}) {
      struct flock range {};
      range.l_type = F_RDLCK;
      range.l_whence = SEEK_SET;
      range.l_start = byte;
      range.l_len = 1;
      // F_OFD_SETLK does not wait for a conflicting lock but fails at once. It also requires l_pid
      // to be 0, which the empty initializer provides.
      if (fcntl(fd_, F_OFD_SETLK, &range) != 0) throw std::runtime_error("cannot lock like QEMU");
    }
  }
  // No other descriptor shares this open file, so closing it drops both locks.
  ~QemuDriveLocks() { close(fd_); }
  QemuDriveLocks(const QemuDriveLocks&) = delete;
  QemuDriveLocks& operator=(const QemuDriveLocks&) = delete;

 private:
  int fd_;
};

// What QEMU tests before it opens a drive for reading and writing: that no
// other open file holds byte 200 (consistent read not shared) or 201 (write
// not shared).
bool QemuWouldOpenForWriting(const std::filesystem::path& file) {
  int fd = open(file.c_str(), O_RDONLY);
  bool free = true;
  for (off_t byte : {200, 201}) {
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    // F_OFD_GETLK places no lock. It sets l_type to F_UNLCK when the write lock would be granted,
    // and otherwise describes the lock in the way. Asking for a write lock finds shared and
    // exclusive holders alike. If the open failed, fcntl fails too and the answer is false.
    if (fcntl(fd, F_OFD_GETLK, &range) != 0 || range.l_type != F_UNLCK) free = false;
  }
  close(fd);
  return free;
}

TEST(StoreFile, AnythingButARegularFileIsRefusedUnopened) {
  ScratchDirectory directory;
  std::filesystem::path fifo = directory / "fifo";
  // A plain blocking open of this FIFO for reading would wait for a writer that never comes.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::path device = directory / "null-link";
  // The case expects "a character device", so the kind has to be that of the link's target and not
  // of the link itself.
  std::filesystem::create_symlink("/dev/null", device);
  std::filesystem::path socketPath = directory / "socket";
  int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and at most its size less one is copied, so the path stays
  // terminated.
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  // Binding is what creates the socket's entry in the directory; no listen call is needed for
  // that.
  ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  struct Case {
    std::filesystem::path path;
    const char* kind;
  };
  for (const Case& c : {Case{fifo, "a FIFO"}, Case{device, "a character device"}, Case{socketPath, "a socket"}}) {
    for (StoreAccess access : {StoreAccess::kRead, StoreAccess::kUpdate}) {
      SCOPED_TRACE(c.kind);
      EXPECT_EQ(OpenError(c.path, access), std::string("not a regular file (") + c.kind +
                                               "): a store is a file, and nothing else is read or written as one");
    }
  }
  // A directory is refused with the system's own reason, not with the message of the three cases
  // above.
  EXPECT_EQ(OpenError(directory.Path(), StoreAccess::kUpdate), "cannot read: Is a directory");
  // The refusals must leave the special files in place, not replace them with regular ones.
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  close(listening);
}

TEST(StoreFile, AFileQemuUsesIsRefusedForReadingAndWriting) {
  ScratchDirectory directory;
  std::filesystem::path vars = OvmfCopy(directory);
  std::string before = ReadFile(vars);
  // Held to the end of the test, so both kinds of access below meet the same locks. They are
  // advisory, which is why ReadFile can still compare the content afterwards.
  QemuDriveLocks qemu(vars);

  for (StoreAccess access : {StoreAccess::kRead, StoreAccess::kUpdate}) {
    try {
      StoreFile::Open(vars, access, MissingStore::kRefuse);
      ADD_FAILURE() << "opened a store QEMU uses";
    } catch (const storage::StoreBusyError& error) {
      // With a start position of 0, rfind can match only at the very beginning, so this tests for
      // a prefix and leaves the rest of the message open.
      EXPECT_EQ(std::string(error.what()).rfind(vars.string() + ": in use by another process", 0), 0u) << error.what();
    }
  }
  EXPECT_EQ(ReadFile(vars), before);
}

TEST(StoreFile, QemuWouldRefuseAFileTheToolsHold) {
  ScratchDirectory directory;
  std::filesystem::path vars = OvmfCopy(directory);
  // The check has to succeed while nobody holds the file; otherwise the refusals below would prove
  // nothing about the StoreFile.
  ASSERT_TRUE(QemuWouldOpenForWriting(vars));
  {
    StoreFile reader = StoreFile::Open(vars, StoreAccess::kRead, MissingStore::kRefuse);
    EXPECT_FALSE(QemuWouldOpenForWriting(vars));
    // Readers go together; a writer waits for them.
    EXPECT_NO_THROW(StoreFile::Open(vars, StoreAccess::kRead, MissingStore::kRefuse));
    // The second reader was a temporary and is already closed, so it is the shared lock of
    // `reader` alone that keeps the writer out.
    EXPECT_THROW(StoreFile::Open(vars, StoreAccess::kUpdate, MissingStore::kRefuse), storage::StoreBusyError);
  }
  {
    // The reader's block has ended by now; if it were still open, this open would throw
    // StoreBusyError.
    StoreFile writer = StoreFile::Open(vars, StoreAccess::kUpdate, MissingStore::kRefuse);
    EXPECT_FALSE(QemuWouldOpenForWriting(vars));
    EXPECT_THROW(StoreFile::Open(vars, StoreAccess::kRead, MissingStore::kRefuse), storage::StoreBusyError);
    EXPECT_THROW(StoreFile::Open(vars, StoreAccess::kUpdate, MissingStore::kRefuse), storage::StoreBusyError);
  }
  EXPECT_TRUE(QemuWouldOpenForWriting(vars)) << "the locks end with the StoreFile";
}

// One byte flipped in the first variable header: the variables cannot be
// read past it, and the firmware would rebuild the store from nothing.
TEST(StoreFile, ADamagedImageIsReadUpToTheDamageAndNeverWritten) {
  ScratchDirectory directory;
  std::filesystem::path vars = OvmfCopy(directory);
  std::string bytes = ReadFile(vars);
  // The header starts at 0x64, so this is its second byte. Flipping a bit changes the byte
  // whatever its value was, and the file keeps its size.
  bytes[0x65] = static_cast<char>(bytes[0x65] ^ 0x01);
  WriteFile(vars, bytes);

  {
    StoreFile reader = StoreFile::Open(vars, StoreAccess::kRead, MissingStore::kRefuse);
    ASSERT_TRUE(reader.Damage().has_value());
    EXPECT_EQ(reader.Damage()->rfind("damaged variable area: no valid variable header at offset 0x64, and ", 0), 0u)
        << *reader.Damage();
    // The damage sits in the very first header, so nothing comes before it that could be listed.
    EXPECT_TRUE(reader.Store().Variables().empty());
  }

  // The reader must be closed first, or the open would fail as busy before the damage could be the
  // reason.
  std::string refusal = OpenError(vars, StoreAccess::kUpdate);
  EXPECT_EQ(refusal.rfind("damaged variable area: ", 0), 0u) << refusal;
  EXPECT_NE(refusal.find("a damaged store is not written back"), std::string::npos) << refusal;
  EXPECT_EQ(ReadFile(vars), bytes);
}

// What has to stay the same when a file is written in place, plus the modification time, which
// tells whether it was written at all.
struct Identity {
  ino_t inode = 0;
  nlink_t links = 0;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  timespec modified{};
};

Identity IdentityOf(const std::filesystem::path& file) {
  struct stat status {};
  if (stat(file.c_str(), &status) != 0) throw std::runtime_error("stat");
  return {status.st_ino, status.st_nlink, status.st_mode, status.st_uid, status.st_gid, status.st_mtim};
}

TEST(StoreFile, AnUnchangedStoreIsNotWritten) {
  ScratchDirectory directory;
  std::filesystem::path vars = OvmfCopy(directory);
  const StoredVariable variable{u"Kept", kGuid, 0x7, {0x01}};
  {
    StoreFile store = StoreFile::Open(vars, StoreAccess::kUpdate, MissingStore::kRefuse);
    store.Store().Put(variable);
    // This first save puts the variable into the file, so the Put after the reopening changes
    // nothing.
    ASSERT_TRUE(store.Save());
  }
  // Access time first, then modification time. A date far in the past makes a later write visible,
  // even one that follows within the same second.
  timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, vars.c_str(), past, 0), 0);

  StoreFile store = StoreFile::Open(vars, StoreAccess::kUpdate, MissingStore::kRefuse);
  store.Store().Put(variable);

  // Save returns false when there was nothing to write, and the old modification time below
  // confirms it.
  EXPECT_FALSE(store.Save());
  EXPECT_EQ(IdentityOf(vars).modified.tv_sec, 1000000000);
}

TEST(StoreFile, AWriteKeepsTheFilesInodeLinksModeAndOwner) {
  ScratchDirectory directory;
  std::filesystem::path vars = OvmfCopy(directory);
  std::filesystem::path link = directory / "second-name.fd";
  std::filesystem::create_hard_link(vars, link);
  ASSERT_EQ(chmod(vars.c_str(), 0640), 0);
  bool root = geteuid() == 0;
  // Only root may give a file away. With 65534 as owner, a file newly created by a root run would
  // show up as owned by 0 instead.
  if (root) {
    ASSERT_EQ(chown(vars.c_str(), 65534, 65534), 0);
  }
  // Taken after the chmod and chown, so that only the save lies between the two snapshots.
  Identity before = IdentityOf(vars);

  {
    StoreFile store = StoreFile::Open(vars, StoreAccess::kUpdate, MissingStore::kRefuse);
    store.Store().Put({u"Written", kGuid, 0x7, {0x01}});
    EXPECT_TRUE(store.Save());
  }

  Identity after = IdentityOf(vars);
  EXPECT_EQ(after.inode, before.inode);
  // Replacing the file by renaming a new one over it would leave this name with one link and the
  // second name with the old content.
  EXPECT_EQ(after.links, 2u);
  EXPECT_EQ(after.mode, before.mode);
  EXPECT_EQ(after.owner, before.owner);
  EXPECT_EQ(after.group, before.group);
  if (root) {
    EXPECT_EQ(after.owner, 65534u) << "a root run leaves the file to its owner";
  }
  EXPECT_EQ(ReadFile(link), ReadFile(vars));
  // Opened through the other name, so the variable is found only if both names still lead to the
  // written file.
  StoreFile again = StoreFile::Open(link, StoreAccess::kRead, MissingStore::kRefuse);
  EXPECT_TRUE(again.Store().Find(u"Written", kGuid).has_value());
  // The two entries are the store and its second name.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.Path()), {}), 2) << "a temporary was left";
}

TEST(StoreFile, ANewStoreAppearsCompleteWithNothingElseBesideIt) {
  ScratchDirectory directory;
  std::filesystem::path store = directory / "new.store";
  {
    // With kStartEmptyText a missing file is no error: the store begins empty and is written as
    // text.
    StoreFile file = StoreFile::Open(store, StoreAccess::kUpdate, MissingStore::kStartEmptyText);
    file.Store().Put({u"Written", kGuid, 0x7, {0x01}});
    EXPECT_TRUE(file.Save());
  }
  EXPECT_NE(ReadFile(store).find("Written 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26 0x00000007 01\n"), std::string::npos);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.Path()), {}), 1);

  // Another run that created the same store meanwhile is not overwritten.
  std::filesystem::path raced = directory / "raced.store";
  // The path does not exist at this open; the file appears only between the open and the save.
  StoreFile late = StoreFile::Open(raced, StoreAccess::kUpdate, MissingStore::kStartEmptyText);
  late.Store().Put({u"Late", kGuid, 0x7, {0x02}});
  WriteFile(raced, "# written by the other run\n");
  // Save has to notice the file that has appeared and throw, leaving the other run's content as it
  // is.
  EXPECT_THROW(late.Save(), std::runtime_error);
  EXPECT_EQ(ReadFile(raced), "# written by the other run\n");
}

}  // namespace
}  // namespace tessaloran::storage_tests
