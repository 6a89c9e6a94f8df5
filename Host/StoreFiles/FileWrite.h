// Writing a store file back so that the file stays the file it was: the
// same inode, so its owner, group, mode, hard links, extended attributes and
// the locks held on it (ours, and a QEMU's or libvirt's idea of which file
// it uses) all survive, where a replacement renamed over it would lose every
// one of them and drop a root run's ownership onto a file libvirt owns.
//
// What a rename gave, a reader never seeing half the content, comes from
// the store locks instead: no reader or other writer has the file open
// while it is written. What is left is a power loss or SIGKILL in the middle
// of the write; against that, only the bytes that differ are written, the
// highest offset first: an NV store update appends the new copy of a
// variable above the old one and then marks the old one deleted, so a write
// cut short leaves both copies, and the firmware reads the old one, rather
// than neither. No temporary file is ever named in the file's directory, so
// none can be left behind.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tessaloran::storage {

// Brings the open file `fd` from `before` (what it holds) to `after` and
// flushes it to the device (fsync) before it returns. Space for a longer
// file is reserved before the first byte changes, so a full disk fails with
// the file as it was. SIGINT, SIGTERM, SIGHUP and SIGQUIT wait until the
// write is done. Throws std::runtime_error "NAME: cannot write: REASON";
// the old bytes are put back where a write failed.
void RewriteInPlace(int fd, const std::string& name, std::string_view before, std::string_view after);

// Creates `file` holding `content`, flushed to the device, and returns its
// open descriptor (read-write). The file appears under its name complete or
// not at all: it is written unnamed (O_TMPFILE) and then linked in, where
// the file system allows; elsewhere it is created exclusively and written.
// A new file gets the mode the umask allows. Throws std::runtime_error
// "FILE: cannot write: REASON", also when the name was taken meanwhile.
int CreateWithContent(const std::filesystem::path& file, std::string_view content);

}  // namespace tessaloran::storage
