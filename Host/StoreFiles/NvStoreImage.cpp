#include "NvStoreImage.h"

#include <algorithm>
#include <cstring>

#include "GuidText.h"
#include "HexText.h"
#include "NvStoreLayout.h"
#include "Utf16Text.h"

namespace tessaloran::storage {
namespace {

using namespace nvlayout;

// OVMF's build settings for the largest variable: 0x8400 bytes with the
// 4 MiB flash layout (a 0x40000-byte variable area), 0x2000 and 0x2800 for
// authenticated ones with the smaller layouts.
constexpr size_t kLargeStoreSize = 0x40000 - kFvMinimumHeaderLength;

std::string At(size_t offset) { return " at offset " + HexNumber(offset, 1); }

[[noreturn]] void Refuse(const std::string& message) { throw NvStoreFormatError(message); }

uint16_t HeaderSum(const std::vector<uint8_t>& bytes, size_t length) {
  uint16_t sum = 0;
  for (size_t i = 0; i + 1 < length; i += 2) sum = static_cast<uint16_t>(sum + ReadField<uint16_t>(bytes, i));
  return sum;
}

bool SameName(const std::u16string& a, std::u16string_view b) { return a.size() == b.size() && a == b; }

// Whether [begin, end) holds only erased bytes. Most of a store is free
// space, read again after every write: it is compared a block at a time.
bool Erased(const std::vector<uint8_t>& bytes, size_t begin, size_t end) {
  static const std::vector<uint8_t> kErasedBlock(0x1000, kErased);
  for (size_t at = begin; at < end; at += kErasedBlock.size()) {
    size_t length = std::min(kErasedBlock.size(), end - at);
    if (std::memcmp(bytes.data() + at, kErasedBlock.data(), length) != 0) return false;
  }
  return true;
}

}  // namespace

NvStoreLimits NvStoreLimits::ForStoreSize(size_t storeSize) {
  if (storeSize >= kLargeStoreSize) return {0x8400, 0x8400};
  return {0x2000, 0x2800};
}

bool NvStoreImage::Record::Added() const { return state == kVarAdded; }
bool NvStoreImage::Record::InTransition() const { return state == kVarAddedInTransition; }

bool NvStoreImage::LooksLikeImage(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= kFvSignature + sizeof(uint32_t) &&
         ReadField<uint32_t>(bytes, kFvSignature) == kFvSignatureValue;
}

NvStoreImage::NvStoreImage(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
  CheckVolume();
  limits_ = NvStoreLimits::ForStoreSize(storeSize_);
  ScanRecords();
}

NvStoreImage::NvStoreImage(std::vector<uint8_t> bytes, NvStoreLimits limits) : bytes_(std::move(bytes)) {
  CheckVolume();
  limits_ = limits;
  ScanRecords();
}

void NvStoreImage::CheckVolume() {
  if (bytes_.size() < kFvMinimumHeaderLength) {
    Refuse("too short for a firmware volume (" + std::to_string(bytes_.size()) + " bytes)");
  }
  if (ReadField<uint32_t>(bytes_, kFvSignature) != kFvSignatureValue)
    Refuse("no firmware volume signature \"_FVH\"" + At(kFvSignature));
  if (ReadField<uint8_t>(bytes_, kFvRevision) != kFvRevisionValue) {
    Refuse("firmware volume revision " + std::to_string(bytes_[kFvRevision]) + " is not 2");
  }
  size_t headerLength = ReadField<uint16_t>(bytes_, kFvHeaderLength);
  if (headerLength < kFvMinimumHeaderLength || headerLength % 2 != 0 || headerLength > bytes_.size()) {
    Refuse("firmware volume header length " + HexNumber(headerLength, 1) + " is impossible");
  }
  if (uint16_t sum = HeaderSum(bytes_, headerLength); sum != 0) {
    Refuse("firmware volume header checksum is wrong (the header's 16-bit words sum to " + HexNumber(sum, 4) +
           ", not 0)");
  }
  if (ReadField<EFI_GUID>(bytes_, kFvFileSystemGuid) != kSystemNvDataFvGuid) {
    Refuse("firmware volume file system " + GuidText(ReadField<EFI_GUID>(bytes_, kFvFileSystemGuid)) +
           " is not the NV data file system " + GuidText(kSystemNvDataFvGuid));
  }
  uint64_t volumeLength = ReadField<uint64_t>(bytes_, kFvLength);
  if (volumeLength > bytes_.size() || volumeLength < headerLength + kStoreHeaderSize) {
    Refuse("firmware volume length " + HexNumber(volumeLength, 1) + " does not fit the " + HexNumber(bytes_.size(), 1) +
           "-byte image");
  }

  // The block map lists runs of equal blocks up to an all-zero entry; the
  // runs must cover the volume exactly.
  uint64_t mapped = 0;
  size_t entry = kFvBlockMap;
  for (;; entry += kFvBlockMapEntrySize) {
    if (entry + kFvBlockMapEntrySize > headerLength) Refuse("firmware volume block map has no end entry");
    uint32_t blocks = ReadField<uint32_t>(bytes_, entry);
    uint32_t length = ReadField<uint32_t>(bytes_, entry + 4);
    if (blocks == 0 && length == 0) break;
    if (blocks == 0 || length == 0) Refuse("firmware volume block map entry" + At(entry) + " is empty");
    mapped += uint64_t{blocks} * length;
  }
  if (mapped != volumeLength) {
    Refuse("firmware volume block map covers " + HexNumber(mapped, 1) + " bytes, the volume " +
           HexNumber(volumeLength, 1));
  }

  storeOffset_ = headerLength;
  EFI_GUID signature = ReadField<EFI_GUID>(bytes_, storeOffset_ + kStoreSignature);
  if (signature == kPlainVariableGuid) {
    Refuse("variable store" + At(storeOffset_) + " has the non-authenticated format, which is not supported");
  }
  if (signature != kAuthenticatedVariableGuid) {
    Refuse("no authenticated variable store header" + At(storeOffset_) + " (signature " + GuidText(signature) + ")");
  }
  uint8_t format = bytes_[storeOffset_ + kStoreFormat];
  uint8_t state = bytes_[storeOffset_ + kStoreState];
  if (format != kStoreFormatted || state != kStoreHealthy) {
    Refuse("variable store" + At(storeOffset_) + " is not formatted and healthy (format " + HexNumber(format, 2) +
           ", state " + HexNumber(state, 2) + "; expected 0x5A, 0xFE)");
  }
  storeSize_ = ReadField<uint32_t>(bytes_, storeOffset_ + kStoreSize);
  if (storeSize_ < kStoreHeaderSize + kVarHeaderSize || storeOffset_ + storeSize_ > volumeLength) {
    Refuse("variable store size " + HexNumber(storeSize_, 1) + " does not fit the volume");
  }
  // Every record, padding included, ends on a header boundary, so a store
  // that does not end on one has a last record cut short of its padding:
  // moved by a reclaim, it would put the records after it where no scan
  // finds them. No firmware lays a store out so (its size is the flash
  // area's, less the volume header), so the image is refused, not repaired.
  if (StoreEnd() % kHeaderAlignment != 0) {
    Refuse("variable store" + At(storeOffset_) + " of size " + HexNumber(storeSize_, 1) + " ends at offset " +
           HexNumber(StoreEnd(), 1) + ", not on a " + std::to_string(kHeaderAlignment) + "-byte boundary");
  }
}

size_t NvStoreImage::VariablesStart() const { return HeaderAlign(storeOffset_ + kStoreHeaderSize); }

void NvStoreImage::ScanRecords() {
  records_.clear();
  size_t end = StoreEnd();
  size_t offset = VariablesStart();
  freeSpaceErased_ = true;
  while (offset + sizeof(uint16_t) <= end && ReadField<uint16_t>(bytes_, offset + kVarStartId) == kVarStartIdValue) {
    if (offset + kVarHeaderSize > end) Refuse("variable header" + At(offset) + " runs past the end of the store");
    Record record;
    record.offset = offset;
    record.state = bytes_[offset + kVarState];
    record.attributes = ReadField<uint32_t>(bytes_, offset + kVarAttributes);
    record.guid = ReadField<EFI_GUID>(bytes_, offset + kVarVendorGuid);
    size_t nameSize = ReadField<uint32_t>(bytes_, offset + kVarNameSize);
    record.dataSize = ReadField<uint32_t>(bytes_, offset + kVarDataSize);
    size_t nameOffset = offset + kVarHeaderSize;
    bool live = record.Added() || record.InTransition();
    if (nameSize > end - nameOffset || record.dataSize > end - nameOffset - nameSize) {
      if (live) Refuse("variable" + At(offset) + " runs past the end of the store");
      // A record whose header was never completed, as a power loss can leave
      // it: the firmware stops reading here and reclaims the store at its
      // next boot, and so does the next write here.
      freeSpaceErased_ = false;
      freeOffset_ = end;
      CheckLiveRecords();
      return;
    }
    record.dataOffset = nameOffset + nameSize;
    for (size_t i = 0; i + 1 < nameSize; i += 2) record.name.push_back(ReadField<char16_t>(bytes_, nameOffset + i));
    if (live) {
      bool terminated = nameSize >= 4 && nameSize % 2 == 0 && record.name.back() == u'\0';
      if (terminated) record.name.pop_back();
      if (!terminated || record.name.find(u'\0') != std::u16string::npos) {
        Refuse("variable" + At(offset) + " has no NUL-terminated UTF-16 name");
      }
    }
    size_t next = std::min(HeaderAlign(record.dataOffset + record.dataSize), end);
    record.size = next - offset;
    records_.push_back(std::move(record));
    offset = next;
  }
  freeOffset_ = std::min(offset, end);
  freeSpaceErased_ = Erased(bytes_, freeOffset_, end);
  CheckLiveRecords();
}

// What no variable driver leaves in a store, and what would make a write
// here report success while the variable reads otherwise, is refused before
// anything can be written:
//   - a live variable no store holds (no data, attributes 0, the append
//     bit: SetVariable deletes for the first two and strips the third), as
//     a text store refuses it too;
//   - two completely added copies of one variable. The firmware reads the
//     first, and a write or a delete retires only that one, so the other
//     would come back in its place.
void NvStoreImage::CheckLiveRecords() const {
  std::vector<size_t> added;
  for (size_t i = 0; i < records_.size(); ++i) {
    const Record& record = records_[i];
    if (!(record.Added() || record.InTransition())) continue;
    if (std::optional<std::string> reason = WhyNoStoreHolds(record.attributes, record.dataSize)) {
      Refuse("variable '" + Utf8FromUtf16(record.name) + "'" + At(record.offset) + " (attributes " +
             HexWord32(record.attributes) + ", " + std::to_string(record.dataSize) + " bytes of data): " + *reason);
    }
    if (record.Added()) added.push_back(i);
  }
  auto byKey = [&](size_t a, size_t b) {
    const Record& first = records_[a];
    const Record& second = records_[b];
    int guids = std::memcmp(&first.guid, &second.guid, sizeof(EFI_GUID));
    if (guids != 0) return guids < 0;
    if (first.name != second.name) return first.name < second.name;
    return a < b;
  };
  std::sort(added.begin(), added.end(), byKey);
  for (size_t i = 1; i < added.size(); ++i) {
    const Record& first = records_[added[i - 1]];
    const Record& second = records_[added[i]];
    if (first.guid == second.guid && first.name == second.name) {
      Refuse("variable '" + Utf8FromUtf16(first.name) + "' " + GuidText(first.guid) + " has two added copies," +
             At(first.offset) + " and" + At(second.offset) +
             ": a write or a delete would retire one and leave the other in force");
    }
  }
}

// As the firmware's FindVariableEx: the first completely added copy is the
// variable, and the last copy in transition before it is the stale one a
// write retires with it; with no added copy, the last copy in transition is
// the variable (a write that failed for space after marking it leaves the
// newest copy there).
NvStoreImage::LiveCopy NvStoreImage::FindLive(std::u16string_view name, const EFI_GUID& guid) const {
  LiveCopy copy;
  std::optional<size_t> lastInTransition;
  for (size_t i = 0; i < records_.size(); ++i) {
    const Record& record = records_[i];
    if (!(record.Added() || record.InTransition()) || record.guid != guid || !SameName(record.name, name)) continue;
    if (record.InTransition()) {
      lastInTransition = i;
      continue;
    }
    copy.current = i;
    copy.inTransition = lastInTransition;
    return copy;
  }
  copy.current = lastInTransition;
  return copy;
}

StoredVariable NvStoreImage::ToVariable(const Record& record) const {
  auto data = bytes_.begin() + static_cast<std::ptrdiff_t>(record.dataOffset);
  return {record.name, record.guid, record.attributes,
          std::vector<uint8_t>(data, data + static_cast<std::ptrdiff_t>(record.dataSize))};
}

std::vector<StoredVariable> NvStoreImage::Variables() const {
  std::vector<StoredVariable> variables;
  for (size_t i = 0; i < records_.size(); ++i) {
    const Record& record = records_[i];
    if ((record.Added() || record.InTransition()) && FindLive(record.name, record.guid).current == i) {
      variables.push_back(ToVariable(record));
    }
  }
  return variables;
}

std::optional<StoredVariable> NvStoreImage::Find(std::u16string_view name, const EFI_GUID& guid) const {
  LiveCopy copy = FindLive(name, guid);
  if (!copy.current) return std::nullopt;
  return ToVariable(records_[*copy.current]);
}

std::vector<uint8_t> NvStoreImage::EncodeRecord(const StoredVariable& variable) {
  size_t nameSize = (variable.name.size() + 1) * sizeof(char16_t);
  std::vector<uint8_t> record(kVarHeaderSize + nameSize + variable.data.size(), 0);
  WriteField<uint16_t>(record, kVarStartId, kVarStartIdValue);
  WriteField<uint8_t>(record, kVarState, kVarAdded);
  WriteField<uint32_t>(record, kVarAttributes, variable.attributes);
  WriteField<uint32_t>(record, kVarNameSize, static_cast<uint32_t>(nameSize));
  WriteField<uint32_t>(record, kVarDataSize, static_cast<uint32_t>(variable.data.size()));
  WriteField<EFI_GUID>(record, kVarVendorGuid, variable.guid);
  for (size_t i = 0; i < variable.name.size(); ++i) {
    WriteField<char16_t>(record, kVarHeaderSize + i * sizeof(char16_t), variable.name[i]);
  }
  std::copy(variable.data.begin(), variable.data.end(),
            record.begin() + static_cast<std::ptrdiff_t>(kVarHeaderSize + nameSize));
  return record;
}

void NvStoreImage::SetState(size_t recordIndex, uint8_t mask) {
  Record& record = records_[recordIndex];
  record.state = static_cast<uint8_t>(record.state & mask);
  bytes_[record.offset + kVarState] = record.state;
}

EFI_STATUS NvStoreImage::Write(const StoredVariable& variable, SpacePolicy policy) {
  if (variable.name.empty() || variable.name.find(u'\0') != std::u16string::npos ||
      WhyNoStoreHolds(variable.attributes, variable.data.size()) ||
      (variable.attributes & kAttributeHardwareErrorRecord) != 0) {
    return EFI_INVALID_PARAMETER;
  }
  std::vector<uint8_t> record = EncodeRecord(variable);
  size_t limit = (variable.attributes & kAuthenticatedAttributes) != 0 ? limits_.maxAuthenticatedVariableSize
                                                                       : limits_.maxVariableSize;
  if (record.size() > limit) return EFI_INVALID_PARAMETER;

  LiveCopy old = FindLive(variable.name, variable.guid);
  if (old.current) {
    const Record& current = records_[*old.current];
    if (current.attributes == variable.attributes && current.dataSize == variable.data.size() &&
        std::equal(variable.data.begin(), variable.data.end(),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(current.dataOffset))) {
      return EFI_SUCCESS;
    }
    SetState(*old.current, kVarInDeletedTransition);
  }

  if (!freeSpaceErased_ || record.size() > StoreEnd() - freeOffset_) {
    // The old copy stays marked in transition, as the firmware leaves it;
    // it is still the live copy.
    if (policy == SpacePolicy::kFailWhenFull) return EFI_OUT_OF_RESOURCES;
    return ReclaimWith(record, old);
  }

  std::copy(record.begin(), record.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(freeOffset_));
  if (old.current) RetireCopies(variable.name, variable.guid);
  ScanRecords();
  return EFI_SUCCESS;
}

EFI_STATUS NvStoreImage::Delete(std::u16string_view name, const EFI_GUID& guid) {
  if (!FindLive(name, guid).current) return EFI_NOT_FOUND;
  RetireCopies(name, guid);
  return EFI_SUCCESS;
}

// Marks every copy of the variable that is still live deleted. The firmware
// marks only the copy it reads and the copy in transition before it; any
// older copy left in transition would then be read in their place, so it
// goes too. A firmware reading the result finds what it would have written.
// The new copy a write appended lies past the records scanned so far.
void NvStoreImage::RetireCopies(std::u16string_view name, const EFI_GUID& guid) {
  for (size_t i = 0; i < records_.size(); ++i) {
    const Record& record = records_[i];
    if ((record.Added() || record.InTransition()) && record.guid == guid && SameName(record.name, name)) {
      SetState(i, kVarDeleted);
    }
  }
}

EFI_STATUS NvStoreImage::Reclaim() { return ReclaimWith({}, LiveCopy{}); }

EFI_STATUS NvStoreImage::ReclaimWith(const std::vector<uint8_t>& newRecord, const LiveCopy& updating) {
  std::vector<uint8_t> fresh(storeSize_, kErased);
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(storeOffset_), kStoreHeaderSize, fresh.begin());
  size_t out = VariablesStart() - storeOffset_;
  auto copyRecord = [&](const Record& record) {
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(record.offset), record.size,
                fresh.begin() + static_cast<std::ptrdiff_t>(out));
    fresh[out + kVarState] = kVarAdded;
    out += record.size;
  };

  // Every completely added variable first, in store order, then, for each
  // variable with no added copy, the copy in transition that reads as it,
  // promoted to added; a variable being written loses all its old copies.
  // The firmware promotes the first copy in transition of each variable,
  // not the last that it reads, and keeps the older copies of the variable
  // being written: with two copies in transition, a reclaim would bring back
  // the older value, or leave it before the new one, where it is read.
  auto updatingCopy = [&](const Record& record) {
    if (!updating.current) return false;
    const Record& written = records_[*updating.current];
    return record.guid == written.guid && record.name == written.name;
  };
  for (size_t i = 0; i < records_.size(); ++i) {
    if (records_[i].Added() && !updatingCopy(records_[i])) copyRecord(records_[i]);
  }
  for (size_t i = 0; i < records_.size(); ++i) {
    const Record& record = records_[i];
    if (record.InTransition() && !updatingCopy(record) && FindLive(record.name, record.guid).current == i) {
      copyRecord(record);
    }
  }
  if (out + newRecord.size() > storeSize_) return EFI_OUT_OF_RESOURCES;
  std::copy(newRecord.begin(), newRecord.end(), fresh.begin() + static_cast<std::ptrdiff_t>(out));

  std::copy(fresh.begin(), fresh.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(storeOffset_));
  ++reclaims_;
  ScanRecords();
  return EFI_SUCCESS;
}

NvStoreSpace NvStoreImage::Space() const {
  NvStoreSpace space;
  space.storeSize = storeSize_;
  space.usedBytes = freeOffset_ - VariablesStart();
  space.freeBytes = StoreEnd() - freeOffset_;
  for (size_t i = 0; i < records_.size(); ++i) {
    const Record& record = records_[i];
    if ((record.Added() || record.InTransition()) && FindLive(record.name, record.guid).current == i) {
      space.liveBytes += record.size;
    }
  }
  return space;
}

std::vector<uint8_t> NvStoreImage::BlankImage(const NvImageGeometry& geometry) {
  size_t volumeLength = size_t{geometry.blockSize} * geometry.blockCount;
  std::vector<uint8_t> bytes(volumeLength, kErased);
  std::fill_n(bytes.begin(), kFvMinimumHeaderLength, uint8_t{0});
  WriteField<EFI_GUID>(bytes, kFvFileSystemGuid, kSystemNvDataFvGuid);
  WriteField<uint64_t>(bytes, kFvLength, volumeLength);
  WriteField<uint32_t>(bytes, kFvSignature, kFvSignatureValue);
  // Read, write and lock capabilities and states, erase polarity 1,
  // alignment 16 bytes: what OVMF's variable volume declares.
  WriteField<uint32_t>(bytes, kFvAttributes, 0x0004FEFF);
  WriteField<uint16_t>(bytes, kFvHeaderLength, kFvMinimumHeaderLength);
  WriteField<uint8_t>(bytes, kFvRevision, kFvRevisionValue);
  WriteField<uint32_t>(bytes, kFvBlockMap, geometry.blockCount);
  WriteField<uint32_t>(bytes, kFvBlockMap + 4, geometry.blockSize);
  WriteField<uint16_t>(bytes, kFvChecksum, static_cast<uint16_t>(0x10000 - HeaderSum(bytes, kFvMinimumHeaderLength)));

  size_t store = kFvMinimumHeaderLength;
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(store), kStoreHeaderSize, uint8_t{0});
  WriteField<EFI_GUID>(bytes, store + kStoreSignature, kAuthenticatedVariableGuid);
  WriteField<uint32_t>(bytes, store + kStoreSize, static_cast<uint32_t>(geometry.variableAreaSize - store));
  WriteField<uint8_t>(bytes, store + kStoreFormat, kStoreFormatted);
  WriteField<uint8_t>(bytes, store + kStoreState, kStoreHealthy);
  return bytes;
}

}  // namespace tessaloran::storage
