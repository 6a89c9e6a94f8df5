// UEFI memory outside SMRAM, as the boot services allocate it: pool buffers
// of a memory type, and the pages set aside for MM communication that
// EDKII_PI_SMM_COMMUNICATION_REGION_TABLE describes. The SMM core asks it,
// after SMM ready-to-lock, which memory type a communication buffer lies in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "EdkInterfaces.h"

namespace tessaloran {

class UefiMemoryMap {
 public:
  static constexpr size_t kCommunicationRegionPages = 4;

  UefiMemoryMap();
  UefiMemoryMap(const UefiMemoryMap&) = delete;
  UefiMemoryMap& operator=(const UefiMemoryMap&) = delete;

  // gBS->AllocatePool / FreePool; nullptr when size is 0. Buffers are zeroed
  // and stay valid until freed or the map is dropped.
  void* AllocatePool(EFI_MEMORY_TYPE type, size_t size);
  bool FreePool(void* buffer);

  // The memory type of the allocation that holds all of [address, address +
  // length), or nullopt when no single allocation does.
  std::optional<EFI_MEMORY_TYPE> TypeOf(const void* address, size_t length) const;

  // The communication region: reserved pages, free for any caller to put a
  // communication buffer in, and the configuration table that names them.
  void* CommunicationRegion() const { return regionStart_; }
  static size_t CommunicationRegionSize() { return kCommunicationRegionPages * EFI_PAGE_SIZE; }
  const EDKII_PI_SMM_COMMUNICATION_REGION_TABLE* CommunicationRegionTable() const;

 private:
  struct Allocation {
    EFI_MEMORY_TYPE type = EfiBootServicesData;
    std::vector<uint8_t> bytes;
  };

  std::map<uintptr_t, Allocation> allocations_;
  void* regionStart_ = nullptr;
  std::vector<uint8_t> regionTable_;  // the table header and its one descriptor
};

}  // namespace tessaloran
