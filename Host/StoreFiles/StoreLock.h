// The locks that keep two programs from using one store file at once: our
// tools and QEMU, which takes the same kind of lock on its pflash and disk
// image files.
//
// QEMU's file driver keeps each block permission as an open-file-description
// (OFD) byte-range lock on the image itself: a shared lock on byte 100 + i
// while it holds permission i, on byte 200 + i while it does not let others
// have it, where i counts consistent read (0), write (1), write-unchanged
// (2) and resize (3). Before it uses a file it tests, with F_OFD_GETLK, the
// bytes that would conflict: byte 200 + i for each permission it wants,
// byte 100 + i for each it does not share. A program that takes and tests
// the same bytes excludes QEMU and is excluded by it, whichever starts
// first: both take, then test, so two that race both refuse rather than
// both go on.
//
// OFD locks belong to the open file, not the process: they last while the
// descriptor is open, and a write in place keeps them (a file replaced by a
// rename would not).
#pragma once

#include <optional>
#include <string>

namespace tessaloran::storage {

enum class StoreAccess { kRead, kUpdate };

// Takes the locks for `access` on the open file `fd`: a reader holds
// consistent read and shares it and write-unchanged, so that readers go
// together but no writer runs beside them; an updater holds every
// permission and shares none. Returns nullopt when the locks are held, or
// why not: "in use by another process ..." when another program holds a
// conflicting lock (the file is then not to be touched), or the system's
// reason when the file system takes no locks.
std::optional<std::string> LockStoreFile(int fd, StoreAccess access);

}  // namespace tessaloran::storage
