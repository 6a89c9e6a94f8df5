// An EDK II NV variable store in its firmware volume, as flash holds it and
// as OVMF's OVMF_VARS*.fd files carry it. Reading finds every live variable
// in store order; writing follows the rules of the firmware's own variable
// driver, so that the firmware reads the result as if it had written it:
//
//   - a new or changed variable is appended in the free space, after its old
//     copy has been marked "in deleted transition", and the old copy is then
//     marked deleted; a delete only marks the live copy deleted;
//   - an unchanged write (same attributes and data) writes nothing;
//   - when the free space cannot take the new copy, the store is reclaimed:
//     rebuilt from its live variables into a fresh store with the new copy
//     at the end (at boot time), or the write fails with
//     EFI_OUT_OF_RESOURCES (at OS runtime, where flash is not reclaimed);
//   - no other byte changes: a write touches the state bytes of the old copy
//     and the free space it appends to, and only a reclaim rewrites the store.
//
// The volume header, the store header and everything past the store (the
// fault-tolerant-write working and spare areas) are never written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "StoredVariable.h"

namespace tessaloran::storage {

// The content is not an NV variable-store image this engine can use. The
// message says what is wrong and where (a byte offset).
class NvStoreFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// When the store is full: at boot time the firmware reclaims; at OS runtime
// it answers EFI_OUT_OF_RESOURCES.
enum class SpacePolicy { kReclaimWhenFull, kFailWhenFull };

// The largest variable (header, name and data) the store takes. The firmware
// sets these at build time; ForStoreSize gives OVMF's values for its two
// flash sizes.
struct NvStoreLimits {
  size_t maxVariableSize = 0;
  size_t maxAuthenticatedVariableSize = 0;

  static NvStoreLimits ForStoreSize(size_t storeSize);
};

// How the store's bytes are used, as the firmware counts them: every record
// up to the end of the last one counts as used until a reclaim.
struct NvStoreSpace {
  size_t storeSize = 0;  // the store header's Size
  size_t usedBytes = 0;  // records of every state, from the first variable to the free space
  size_t liveBytes = 0;  // records of the live variables
  size_t freeBytes = 0;
};

// The shape of a fresh image, for tests and for starting a store from
// nothing: a volume of `blockCount` blocks of `blockSize` bytes whose first
// `variableAreaSize` bytes (volume header included) hold the store; the rest
// is left erased for the fault-tolerant-write areas.
struct NvImageGeometry {
  uint32_t blockSize = 0x1000;
  uint32_t blockCount = 0x84;
  size_t variableAreaSize = 0x40000;

  static NvImageGeometry Ovmf4M() { return {}; }
};

class NvStoreImage {
 public:
  // Checks the volume header (signature, length, checksum, block map), the
  // store header (authenticated format, formatted, healthy, ending on a
  // header boundary), every variable header, and the live variables (none
  // that no store holds, no two added copies of one); throws
  // NvStoreFormatError naming the first fault.
  explicit NvStoreImage(std::vector<uint8_t> bytes);
  NvStoreImage(std::vector<uint8_t> bytes, NvStoreLimits limits);

  // The bytes of a fresh, empty image of that shape.
  static std::vector<uint8_t> BlankImage(const NvImageGeometry& geometry);

  // True when the content begins like a firmware volume ("_FVH" in place);
  // whether it is a valid one is for the constructor to say.
  static bool LooksLikeImage(const std::vector<uint8_t>& bytes);

  const std::vector<uint8_t>& Bytes() const { return bytes_; }

  // Every live variable, in store order.
  std::vector<StoredVariable> Variables() const;
  std::optional<StoredVariable> Find(std::u16string_view name, const EFI_GUID& guid) const;

  // Adds or replaces a variable. EFI_SUCCESS (also for an unchanged write),
  // EFI_INVALID_PARAMETER (empty name or data, a name with a NUL, a variable
  // over the size limit, attributes 0, or the append-write attribute, which
  // the caller resolves), EFI_OUT_OF_RESOURCES (no room, even after a
  // reclaim where that is allowed).
  EFI_STATUS Write(const StoredVariable& variable, SpacePolicy policy);
  // EFI_SUCCESS or EFI_NOT_FOUND.
  EFI_STATUS Delete(std::u16string_view name, const EFI_GUID& guid);

  // Compacts the store into a fresh one holding only its live variables,
  // as the firmware does at boot when it finds the free space not erased,
  // and before the OS runs when less than the largest variable is free.
  // EFI_SUCCESS, or EFI_OUT_OF_RESOURCES when the live variables cannot fit
  // (the store is then as it was).
  EFI_STATUS Reclaim();
  // False when the free space holds bytes other than 0xFF, such as a record
  // that a power loss cut short; the firmware reclaims such a store.
  bool FreeSpaceErased() const { return freeSpaceErased_; }

  NvStoreSpace Space() const;
  const NvStoreLimits& Limits() const { return limits_; }
  // How many times a write reclaimed the store since it was read.
  unsigned Reclaims() const { return reclaims_; }

 private:
  // One variable record as found in the store.
  struct Record {
    size_t offset = 0;  // of the header, in the image
    size_t size = 0;    // header to the next header, padding included
    uint8_t state = 0;
    UINT32 attributes = 0;
    EFI_GUID guid{};
    std::u16string name;
    size_t dataOffset = 0;
    size_t dataSize = 0;

    bool Added() const;
    bool InTransition() const;
  };
  // The copy of a variable that reads as it and, when that copy is a
  // completely added one, the stale copy before it still marked in
  // transition.
  struct LiveCopy {
    std::optional<size_t> current;  // indices into records_
    std::optional<size_t> inTransition;
  };

  void CheckVolume();
  void ScanRecords();
  void CheckLiveRecords() const;
  void RetireCopies(std::u16string_view name, const EFI_GUID& guid);
  LiveCopy FindLive(std::u16string_view name, const EFI_GUID& guid) const;
  StoredVariable ToVariable(const Record& record) const;
  static std::vector<uint8_t> EncodeRecord(const StoredVariable& variable);
  void SetState(size_t recordIndex, uint8_t mask);
  size_t VariablesStart() const;
  size_t StoreEnd() const { return storeOffset_ + storeSize_; }
  EFI_STATUS ReclaimWith(const std::vector<uint8_t>& newRecord, const LiveCopy& updating);

  std::vector<uint8_t> bytes_;
  NvStoreLimits limits_;
  size_t storeOffset_ = 0;  // the store header, in the image
  size_t storeSize_ = 0;    // the store header's Size
  size_t freeOffset_ = 0;   // the end of the last record, in the image
  bool freeSpaceErased_ = true;
  std::vector<Record> records_;
  unsigned reclaims_ = 0;
};

}  // namespace tessaloran::storage
