#include "SmmCore.h"

#include <cassert>

#include "DriverImage.h"

namespace tessaloran {
namespace {

// The services tables carry no context: the core behind them is the one
// that is running.
SmmCore* gActiveCore = nullptr;

constexpr size_t kSmramSize = 64 * 1024;
constexpr size_t kPoolAlignment = 16;
constexpr UINT64 kSmramRegionAllocated = 0x10;  // EFI_ALLOCATED

}  // namespace

SmmCore::SmmCore() : smram_(kSmramSize) {
  assert(gActiveCore == nullptr && "one simulated SMM core at a time");
  gActiveCore = this;

  smst_.SmmAllocatePool = &SmmAllocatePoolThunk;
  smst_.SmmFreePool = &SmmFreePoolThunk;
  smst_.SmmLocateProtocol = &SmmLocateProtocolThunk;
  smst_.SmmInstallProtocolInterface = &SmmInstallProtocolInterfaceThunk;
  smst_.NumberOfCpus = 1;

  bootServices_.LocateProtocol = &BootLocateProtocolThunk;
  bootServices_.FreePool = &BootFreePoolThunk;

  systemTable_.BootServices = &bootServices_;
  systemTable_.RuntimeServices = &runtimeServices_;

  smmBase2_.InSmm = &InSmmThunk;
  smmBase2_.GetSmstLocation = &GetSmstLocationThunk;
  smmAccess2_.GetCapabilities = &GetCapabilitiesThunk;

  bootProtocols_[kSmmBase2ProtocolGuid] = &smmBase2_;
  bootProtocols_[kSmmAccess2ProtocolGuid] = &smmAccess2_;
}

SmmCore::~SmmCore() { gActiveCore = nullptr; }

void SmmCore::Reset() {
  smmProtocols_.clear();
  liveBuffers_.clear();
  smramUsed_ = 0;
  pool_ = {};
}

void SmmCore::InstallSmmProtocol(const EFI_GUID& guid, void* interface) { smmProtocols_[guid] = interface; }

void SmmCore::UninstallSmmProtocol(const EFI_GUID& guid) { smmProtocols_.erase(guid); }

void SmmCore::SetBootProtocolPresent(const EFI_GUID& guid, bool present) {
  if (!present) {
    bootProtocols_.erase(guid);
  } else if (guid == kSmmBase2ProtocolGuid) {
    bootProtocols_[guid] = &smmBase2_;
  } else if (guid == kSmmAccess2ProtocolGuid) {
    bootProtocols_[guid] = &smmAccess2_;
  }
}

EFI_STATUS SmmCore::StartImage(DriverImage& image) { return image.EntryPoint()(ImageHandle(), &systemTable_); }

bool SmmCore::InSmram(const void* address) const {
  const auto* byte = static_cast<const uint8_t*>(address);
  return byte >= smram_.data() && byte < smram_.data() + smram_.size();
}

EFI_STATUS SmmCore::AllocatePool(UINTN size, VOID** buffer) {
  if (buffer == nullptr) return EFI_INVALID_PARAMETER;
  size_t rounded = (size + kPoolAlignment - 1) / kPoolAlignment * kPoolAlignment;
  if (rounded == 0) rounded = kPoolAlignment;
  if (rounded > smram_.size() - smramUsed_) return EFI_OUT_OF_RESOURCES;
  *buffer = smram_.data() + smramUsed_;
  smramUsed_ += rounded;
  liveBuffers_[*buffer] = size;
  pool_.smmBytesLive += size;
  ++pool_.smmAllocations;
  return EFI_SUCCESS;
}

EFI_STATUS SmmCore::FreePool(VOID* buffer) {
  auto found = liveBuffers_.find(buffer);
  if (found == liveBuffers_.end()) {
    ++pool_.badSmmFrees;
    return EFI_INVALID_PARAMETER;
  }
  pool_.smmBytesLive -= found->second;
  liveBuffers_.erase(found);
  ++pool_.smmFrees;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SmmCore::SmmAllocatePoolThunk(EFI_MEMORY_TYPE, UINTN size, VOID** buffer) {
  return gActiveCore->AllocatePool(size, buffer);
}

EFI_STATUS EFIAPI SmmCore::SmmFreePoolThunk(VOID* buffer) { return gActiveCore->FreePool(buffer); }

EFI_STATUS EFIAPI SmmCore::SmmLocateProtocolThunk(EFI_GUID* guid, VOID*, VOID** interface) {
  if (guid == nullptr || interface == nullptr) return EFI_INVALID_PARAMETER;
  auto found = gActiveCore->smmProtocols_.find(*guid);
  if (found == gActiveCore->smmProtocols_.end()) {
    *interface = nullptr;
    return EFI_NOT_FOUND;
  }
  *interface = found->second;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SmmCore::SmmInstallProtocolInterfaceThunk(EFI_HANDLE* handle, EFI_GUID* guid, EFI_INTERFACE_TYPE,
                                                            VOID* interface) {
  if (handle == nullptr || guid == nullptr) return EFI_INVALID_PARAMETER;
  gActiveCore->InstallSmmProtocol(*guid, interface);
  if (*handle == nullptr) *handle = interface;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SmmCore::BootLocateProtocolThunk(EFI_GUID* guid, VOID*, VOID** interface) {
  if (guid == nullptr || interface == nullptr) return EFI_INVALID_PARAMETER;
  auto found = gActiveCore->bootProtocols_.find(*guid);
  if (found == gActiveCore->bootProtocols_.end()) {
    *interface = nullptr;
    return EFI_NOT_FOUND;
  }
  *interface = found->second;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SmmCore::BootFreePoolThunk(VOID*) {
  ++gActiveCore->pool_.bootFrees;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SmmCore::GetSmstLocationThunk(const EFI_SMM_BASE2_PROTOCOL*, EFI_SMM_SYSTEM_TABLE2** smst) {
  if (smst == nullptr) return EFI_INVALID_PARAMETER;
  *smst = &gActiveCore->smst_;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SmmCore::InSmmThunk(const EFI_SMM_BASE2_PROTOCOL*, BOOLEAN* inSmram) {
  if (inSmram == nullptr) return EFI_INVALID_PARAMETER;
  *inSmram = TRUE;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SmmCore::GetCapabilitiesThunk(const EFI_SMM_ACCESS2_PROTOCOL*, UINTN* size,
                                                EFI_SMRAM_DESCRIPTOR* map) {
  if (size == nullptr) return EFI_INVALID_PARAMETER;
  if (*size < sizeof(EFI_SMRAM_DESCRIPTOR)) {
    *size = sizeof(EFI_SMRAM_DESCRIPTOR);
    return EFI_BUFFER_TOO_SMALL;
  }
  if (map == nullptr) return EFI_INVALID_PARAMETER;
  const SmmCore& core = *gActiveCore;
  // A misreported map places SMRAM just past the arena.
  auto start = reinterpret_cast<uintptr_t>(core.smram_.data()) + (core.smramMapMisreported_ ? core.smram_.size() : 0);
  map[0] = EFI_SMRAM_DESCRIPTOR{start, start, core.smram_.size(), kSmramRegionAllocated};
  *size = sizeof(EFI_SMRAM_DESCRIPTOR);
  return EFI_SUCCESS;
}

}  // namespace tessaloran
