/*
 * Fills the tables of function pointers that firmware images call and routes the calls through
 * static thunks to the one live core in gActiveCore. StartImage sets runningImage_ around an entry
 * point, so protocols and notifications made meanwhile carry that image as their owner and
 * UnloadImage can take them back. A protocol installed by the host or by an image ends in
 * NotifyInstalled, which runs the functions registered for it. Reset empties the state of the last
 * boot and restores the working boot services, which ArmCalloutTraps later replaces with reporting
 * ones.
 */
#include "SmmCore.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>

#include "CalloutTraps.h"
#include "DriverImage.h"

namespace tessaloran {
namespace {

// The services tables carry no context: the core behind them is the one
// that is running.
SmmCore* gActiveCore = nullptr;

constexpr UINT64 kSmramRegionAllocated = 0x10;  // EFI_ALLOCATED

}  // namespace

SmmCore::SmmCore() : smram_(kPoolSize, kCommunicationCopySize) {
  // A second core would take over the pointer the thunks share, and calls meant for the first
  // would land in it.
  assert(gActiveCore == nullptr && "one simulated SMM core at a time");
  gActiveCore = this;

  smst_.SmmAllocatePool = &SmmAllocatePoolThunk;
  smst_.SmmFreePool = &SmmFreePoolThunk;
  smst_.SmmLocateProtocol = &SmmLocateProtocolThunk;
  smst_.SmmInstallProtocolInterface = &SmmInstallProtocolInterfaceThunk;
  smst_.SmmRegisterProtocolNotify = &SmmRegisterProtocolNotifyThunk;
  smst_.SmiHandlerRegister = &SmiHandlerRegisterThunk;
  smst_.SmiHandlerUnRegister = &SmiHandlerUnRegisterThunk;
  smst_.SmiManage = &SmiManageThunk;
  smst_.NumberOfCpus = 1;
  smst_.Hdr.Signature = MM_MMST_SIGNATURE;
  smst_.Hdr.Revision = EFI_MM_SYSTEM_TABLE_REVISION;
  smst_.Hdr.HeaderSize = sizeof smst_;

  InstallRealServices();

  // The system table holds addresses, not copies, so refilling or trapping the two service tables
  // in place reaches images that saved these pointers earlier.
  systemTable_.BootServices = &bootServices_;
  systemTable_.RuntimeServices = &runtimeServices_;

  smmBase2_.InSmm = &InSmmThunk;
  smmBase2_.GetSmstLocation = &GetSmstLocationThunk;
  smmAccess2_.GetCapabilities = &GetCapabilitiesThunk;

  bootProtocols_[kSmmBase2ProtocolGuid] = &smmBase2_;
  bootProtocols_[kSmmAccess2ProtocolGuid] = &smmAccess2_;
}

SmmCore::~SmmCore() { gActiveCore = nullptr; }

// bootProtocols_ and the callout action are not touched here, so a choice made through
// SetBootProtocolPresent outlasts the reset.
void SmmCore::Reset() {
  smiHandlers_.Reset();
  smmProtocols_.Clear();
  // The records are kept rather than destroyed, so that RegisterProtocolNotify can reuse their
  // allocations in the next boot.
  std::move(notifies_.begin(), notifies_.end(), std::back_inserter(freedNotifies_));
  notifies_.clear();
  bootImageHandlesGiven_ = 0;
  smram_.Reset();
  // This must come before the traps are armed below: it overwrites both service tables and clears
  // the armed flag, so the other order would undo the arming.
  InstallRealServices();
  callouts_.clear();
  drivers_.SetDiscoveredModuleType(kind_ == MmCoreKind::kStandalone ? "MM_STANDALONE" : "DXE_SMM_DRIVER");
  drivers_.Reset();
  // Standalone MM code runs before DXE and beside it, never in it: no
  // boot-time service is ever meant for it.
  if (kind_ == MmCoreKind::kStandalone) ArmCalloutTraps();
}

void SmmCore::InstallRealServices() {
  // Starting from an empty table drops any trap left from the last boot. Entries not set below
  // stay null.
  bootServices_ = EFI_BOOT_SERVICES{};
  bootServices_.LocateProtocol = &BootLocateProtocolThunk;
  bootServices_.FreePool = &BootFreePoolThunk;
  runtimeServices_ = EFI_RUNTIME_SERVICES{};
  calloutTrapsArmed_ = false;
}

void SmmCore::ArmCalloutTraps() {
  // The qualified name is needed because this member hides the free function of the same name.
  tessaloran::ArmCalloutTraps(bootServices_, runtimeServices_, &ReportCalloutToActiveCore);
  calloutTrapsArmed_ = true;
}

// The traps take a plain function without context, so the core is found through gActiveCore, like
// in the thunks.
void SmmCore::ReportCalloutToActiveCore(const std::string& service) { gActiveCore->ReportCallout(service); }

void SmmCore::ReportCallout(const std::string& service) {
  callouts_.push_back(service);
  // With kAbort the process ends at the first callout. Otherwise the name is recorded and control
  // returns to the trap that reported it.
  if (calloutAction_ == CalloutAction::kAbort) {
    (void)std::fprintf(stderr, "SMM callout: the driver called %s after its entry point returned\n",
                       callouts_.back().c_str());
    std::abort();
  }
}

// For installations made by the host rather than an image. The null handle asks for a new one, and
// the functions registered for the protocol have run by the time this returns.
EFI_HANDLE SmmCore::InstallSmmProtocol(const EFI_GUID& guid, void* interface) {
  EFI_HANDLE handle = nullptr;
  if (smmProtocols_.Install(&handle, guid, interface) == EFI_SUCCESS) NotifyInstalled(guid, handle);
  return handle;
}

// The installation itself is the signal, so there is no interface to pass and the notified
// functions receive null.
void SmmCore::SignalReadyToLock() { InstallSmmProtocol(kSmmReadyToLockProtocolGuid, nullptr); }

// As PiSmmCore's SmmRegisterProtocolNotify: a NULL function takes the
// registration away (EFI_NOT_FOUND when it is none); the same protocol and
// function again hand back the registration there is. Installations made
// before the registration are not reported.
EFI_STATUS SmmCore::RegisterProtocolNotify(const EFI_GUID& protocol, EFI_MM_NOTIFY_FN function, VOID** registration) {
  if (function == nullptr) {
    // On this path *registration is input, the token to cancel, while the paths below write it.
    // The token must also belong to the given protocol, or nothing is cancelled.
    auto found = std::find_if(notifies_.begin(), notifies_.end(), [&](const auto& notify) {
      return notify.get() == *registration && notify->protocol == protocol;
    });
    if (found == notifies_.end()) return EFI_NOT_FOUND;
    notifies_.erase(found);
    return EFI_SUCCESS;
  }
  auto existing = std::find_if(notifies_.begin(), notifies_.end(), [&](const auto& notify) {
    return notify->protocol == protocol && notify->function == function;
  });
  if (existing != notifies_.end()) {
    *registration = existing->get();
    return EFI_SUCCESS;
  }
  if (freedNotifies_.empty()) {
    notifies_.push_back(std::make_unique<ProtocolNotify>());
  } else {
    // A reused record still holds a previous boot's values until the assignment below replaces it
    // whole. That assignment also stores runningImage_, which is null outside an entry point, so
    // such a registration belongs to no image.
    notifies_.push_back(std::move(freedNotifies_.back()));
    freedNotifies_.pop_back();
  }
  *notifies_.back() = ProtocolNotify{protocol, function, runningImage_};
  *registration = notifies_.back().get();
  return EFI_SUCCESS;
}

// As SmmNotifyProtocol: each function registered for the protocol, in
// registration order, with the interface and the handle it went on.
void SmmCore::NotifyInstalled(const EFI_GUID& protocol, EFI_HANDLE handle) {
  void* interface = nullptr;
  if (smmProtocols_.HandleProtocol(handle, protocol, &interface) != EFI_SUCCESS) return;
  // The functions registered when the installation is made, whatever they
  // register or take away while they run; a boot makes a few at most, kept
  // in place.
  constexpr size_t kUsualNotifies = 8;
  std::array<EFI_MM_NOTIFY_FN, kUsualNotifies> usual{};
  size_t count = 0;
  std::vector<EFI_MM_NOTIFY_FN> more;
  for (const auto& notify : notifies_) {
    if (notify->protocol != protocol) continue;
    // With ten functions registered, the first eight go to the array and the last two to the
    // vector. Running the array first then keeps registration order.
    if (count < kUsualNotifies) {
      usual[count++] = notify->function;
    } else {
      more.push_back(notify->function);
    }
  }
  // Calling from copies matters because a function may change notifies_, or install another
  // protocol and so enter NotifyInstalled again with copies of its own.
  for (size_t index = 0; index < count; ++index) usual[index](&protocol, interface, handle);
  for (EFI_MM_NOTIFY_FN function : more) function(&protocol, interface, handle);
}

// Removal works for any GUID, but only the two protocols this core implements can be put back.
// Asking for another one to be present changes nothing.
void SmmCore::SetBootProtocolPresent(const EFI_GUID& guid, bool present) {
  if (!present) {
    bootProtocols_.erase(guid);
  } else if (guid == kSmmBase2ProtocolGuid) {
    bootProtocols_[guid] = &smmBase2_;
  } else if (guid == kSmmAccess2ProtocolGuid) {
    bootProtocols_[guid] = &smmAccess2_;
  }
}

bool SmmCore::ProtocolInstalled(const EFI_GUID& protocol) {
  if (smmProtocols_.Locate(protocol) != nullptr) return true;
  // Boot protocols count for the traditional core alone, since a standalone image is started with
  // the MM system table and gets no boot services from it.
  return kind_ == MmCoreKind::kTraditional && bootProtocols_.count(protocol) != 0;
}

EFI_STATUS SmmCore::StartImage(SmmModule& module) {
  // Handle objects are created only when a boot starts more images than earlier ones did. If the
  // first boot starts three, a second boot of three reuses them. Each sits behind its own pointer,
  // so growing the vector does not move those already given out.
  if (bootImageHandlesGiven_ == bootImageHandles_.size())
    bootImageHandles_.push_back(std::make_unique<BootImageHandle>());
  module.imageHandle = bootImageHandles_[bootImageHandlesGiven_++].get();
  runningImage_ = module.image.get();
  // The core's kind decides both which entry point runs and which table it receives, so the image
  // must be of the matching flavour.
  EFI_STATUS status = kind_ == MmCoreKind::kStandalone ? module.image->MmEntryPoint()(module.imageHandle, Mmst())
                                                       : module.image->EntryPoint()(module.imageHandle, &systemTable_);
  // Cleared so that installations and registrations made later, such as from an SMI handler, are
  // not charged to this image and removed with it.
  runningImage_ = nullptr;
  return status;
}

// As upstream, the image's pages go: nothing of the image can be reached.
// Its SMM pool stays allocated (upstream frees only the pages of the image).
void SmmCore::UnloadImage(SmmModule& module) {
  // Both removals come before Unload, as they match by the image's address and what they remove
  // may point into its memory. A notification left behind would have NotifyInstalled call code
  // that is gone.
  module.removedAtUnload = smmProtocols_.RemoveInstalledBy(module.image.get());
  notifies_.erase(std::remove_if(notifies_.begin(), notifies_.end(),
                                 [&](const auto& notify) { return notify->registrant == module.image.get(); }),
                  notifies_.end());
  module.image->Unload();
}

// The memory type is ignored: every request is served from the one SMRAM pool.
EFI_STATUS EFIAPI SmmCore::SmmAllocatePoolThunk(EFI_MEMORY_TYPE, UINTN size, VOID** buffer) {
  return gActiveCore->smram_.Allocate(size, buffer);
}

EFI_STATUS EFIAPI SmmCore::SmmFreePoolThunk(VOID* buffer) { return gActiveCore->smram_.Free(buffer); }

// The signature is EFI_LOCATE_PROTOCOL's.
// cppcheck-suppress constParameter
EFI_STATUS EFIAPI SmmCore::SmmLocateProtocolThunk(EFI_GUID* guid, VOID* registration, VOID** interface) {
  if (guid == nullptr || interface == nullptr) return EFI_INVALID_PARAMETER;
  *interface = nullptr;
  // Lookup by registration is not offered. The output is already null by now, so a caller that
  // tests just the pointer also sees that nothing was found.
  if (registration != nullptr) return EFI_INVALID_PARAMETER;
  *interface = gActiveCore->smmProtocols_.Locate(*guid);
  return *interface != nullptr ? EFI_SUCCESS : EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI SmmCore::SmmInstallProtocolInterfaceThunk(EFI_HANDLE* handle, EFI_GUID* guid, EFI_INTERFACE_TYPE type,
                                                            VOID* interface) {
  // Firmware written in C may pass any value of the enum's integer type;
  // read it as that integer, not as the C++ enum, which cannot hold it.
  std::underlying_type_t<EFI_INTERFACE_TYPE> rawType = 0;
  std::memcpy(&rawType, &type, sizeof rawType);
  if (handle == nullptr || guid == nullptr || rawType != EFI_NATIVE_INTERFACE) return EFI_INVALID_PARAMETER;
  EFI_STATUS status = gActiveCore->smmProtocols_.Install(handle, *guid, interface, gActiveCore->runningImage_);
  // The notified functions run before the installing image gets control back. *handle is read
  // after Install because a null handle passed in has been replaced by then.
  if (status == EFI_SUCCESS) gActiveCore->NotifyInstalled(*guid, *handle);
  return status;
}

EFI_STATUS EFIAPI SmmCore::SmmRegisterProtocolNotifyThunk(const EFI_GUID* protocol, EFI_MM_NOTIFY_FN function,
                                                          VOID** registration) {
  // A null function is let through, since it is how a caller cancels a registration.
  if (protocol == nullptr || registration == nullptr) return EFI_INVALID_PARAMETER;
  return gActiveCore->RegisterProtocolNotify(*protocol, function, registration);
}

EFI_STATUS EFIAPI SmmCore::SmiHandlerRegisterThunk(EFI_SMM_HANDLER_ENTRY_POINT2 handler, const EFI_GUID* handlerType,
                                                   EFI_HANDLE* dispatchHandle) {
  return gActiveCore->smiHandlers_.Register(handler, handlerType, dispatchHandle);
}

EFI_STATUS EFIAPI SmmCore::SmiHandlerUnRegisterThunk(EFI_HANDLE dispatchHandle) {
  return gActiveCore->smiHandlers_.UnRegister(dispatchHandle);
}

EFI_STATUS EFIAPI SmmCore::SmiManageThunk(const EFI_GUID* handlerType, const VOID* context, VOID* commBuffer,
                                          UINTN* commBufferSize) {
  return gActiveCore->smiHandlers_.Manage(handlerType, context, commBuffer, commBufferSize);
}

EFI_STATUS EFIAPI SmmCore::BootLocateProtocolThunk(EFI_GUID* guid, VOID*, VOID** interface) {
  if (guid == nullptr || interface == nullptr) return EFI_INVALID_PARAMETER;
  // This map is separate from the SMM protocol database, so a protocol an image installs through
  // the SMM table is not found here.
  auto found = gActiveCore->bootProtocols_.find(*guid);
  if (found == gActiveCore->bootProtocols_.end()) {
    *interface = nullptr;
    return EFI_NOT_FOUND;
  }
  *interface = found->second;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SmmCore::BootFreePoolThunk(VOID*) {
  // The buffer is not released. The call is counted in smram_ and reported as a success.
  gActiveCore->smram_.CountBootFree();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SmmCore::GetSmstLocationThunk(const EFI_SMM_BASE2_PROTOCOL*, EFI_SMM_SYSTEM_TABLE2** smst) {
  if (smst == nullptr) return EFI_INVALID_PARAMETER;
  *smst = &gActiveCore->smst_;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SmmCore::InSmmThunk(const EFI_SMM_BASE2_PROTOCOL*, BOOLEAN* inSmram) {
  // Beyond this check the answer is TRUE whenever it is asked, during an entry point as well as
  // during an SMI.
  if (inSmram == nullptr) return EFI_INVALID_PARAMETER;
  *inSmram = TRUE;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SmmCore::GetCapabilitiesThunk(const EFI_SMM_ACCESS2_PROTOCOL*, UINTN* size,
                                                EFI_SMRAM_DESCRIPTOR* map) {
  if (size == nullptr) return EFI_INVALID_PARAMETER;
  // The size is tested before the map pointer so that the usual two calls work: the first passes
  // size 0 and a null map and learns the size needed, the second passes a buffer of that size.
  if (*size < sizeof(EFI_SMRAM_DESCRIPTOR)) {
    *size = sizeof(EFI_SMRAM_DESCRIPTOR);
    return EFI_BUFFER_TOO_SMALL;
  }
  if (map == nullptr) return EFI_INVALID_PARAMETER;
  const SmmCore& core = *gActiveCore;
  // A misreported map places SMRAM just past the arena.
  auto start = reinterpret_cast<uintptr_t>(core.smram_.Base()) + (core.smramMapMisreported_ ? core.smram_.Size() : 0);
  // With an arena of 0x40000 bytes at 0x100000, the single descriptor starts at 0x100000, or at
  // 0x140000 when misreported, so it then covers none of the real arena. The physical and CPU
  // addresses are the same.
  map[0] = EFI_SMRAM_DESCRIPTOR{start, start, core.smram_.Size(), kSmramRegionAllocated};
  *size = sizeof(EFI_SMRAM_DESCRIPTOR);
  return EFI_SUCCESS;
}

}  // namespace tessaloran
