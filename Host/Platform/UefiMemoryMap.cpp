/*
 * Backs each pool buffer with a zeroed vector, kept in a map ordered by start address so that
 * TypeOf can find the allocation around an address. The constructor takes the communication region
 * from the same allocator and describes it in a table laid out as raw bytes, the header directly
 * followed by its descriptor. FreePool refuses that region, so the table's address holds for the
 * life of the map.
 */
#include "UefiMemoryMap.h"

#include <cstring>
#include <iterator>

namespace tessaloran {

UefiMemoryMap::UefiMemoryMap() {
  regionStart_ = AllocatePool(EfiReservedMemoryType, CommunicationRegionSize());

  EDKII_PI_SMM_COMMUNICATION_REGION_TABLE header{};
  header.Version = EDKII_PI_SMM_COMMUNICATION_REGION_TABLE_VERSION;
  header.NumberOfEntries = 1;
  header.DescriptorSize = sizeof(EFI_MEMORY_DESCRIPTOR);
  EFI_MEMORY_DESCRIPTOR entry{};
  entry.Type = EfiConventionalMemory;  // free for any caller to use
  entry.PhysicalStart = reinterpret_cast<uintptr_t>(regionStart_);
  entry.NumberOfPages = kCommunicationRegionPages;
  regionTable_.resize(sizeof header + sizeof entry);
  std::memcpy(regionTable_.data(), &header, sizeof header);
  std::memcpy(regionTable_.data() + sizeof header, &entry, sizeof entry);
}

void* UefiMemoryMap::AllocatePool(EFI_MEMORY_TYPE type, size_t size) {
  if (size == 0) return nullptr;
  Allocation allocation;
  allocation.type = type;
  allocation.bytes.assign(size, 0);
  void* start = allocation.bytes.data();
  // Moving the vector hands over its storage, so `start`, taken before the move, still points at
  // the bytes the map now owns.
  allocations_.emplace(reinterpret_cast<uintptr_t>(start), std::move(allocation));
  return start;
}

bool UefiMemoryMap::FreePool(void* buffer) {
  if (buffer == regionStart_) return false;
  return allocations_.erase(reinterpret_cast<uintptr_t>(buffer)) > 0;
}

std::optional<EFI_MEMORY_TYPE> UefiMemoryMap::TypeOf(const void* address, size_t length) const {
  auto start = reinterpret_cast<uintptr_t>(address);
  // This is the first allocation that starts after the address, so only the one before it can hold
  // the address.
  auto next = allocations_.upper_bound(start);
  if (next == allocations_.begin()) return std::nullopt;
  const auto& [base, allocation] = *std::prev(next);
  size_t offset = start - base;
  // Comparing `length` with what is left avoids a sum that could wrap. In a 0x100-byte allocation,
  // offset 0xF0 leaves 0x10: a length of 0x10 fits and 0x11 does not. A zero length passes even at
  // the very end.
  if (offset > allocation.bytes.size() || length > allocation.bytes.size() - offset) return std::nullopt;
  return allocation.type;
}

const EDKII_PI_SMM_COMMUNICATION_REGION_TABLE* UefiMemoryMap::CommunicationRegionTable() const {
  return reinterpret_cast<const EDKII_PI_SMM_COMMUNICATION_REGION_TABLE*>(regionTable_.data());
}

}  // namespace tessaloran
