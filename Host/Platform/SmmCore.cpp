#include "SmmCore.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#endif

#include "DriverImage.h"

#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif
#ifndef VALGRIND_MAKE_MEM_NOACCESS
#define VALGRIND_MAKE_MEM_NOACCESS(address, size) ((void)(address), (void)(size))
#define VALGRIND_MAKE_MEM_UNDEFINED(address, size) ((void)(address), (void)(size))
#endif

namespace tessaloran {
namespace {

// The services tables carry no context: the core behind them is the one
// that is running.
SmmCore* gActiveCore = nullptr;

constexpr size_t kSmramSize = size_t{64} * 1024;
constexpr size_t kPoolAlignment = 16;
constexpr UINT64 kSmramRegionAllocated = 0x10;  // EFI_ALLOCATED

size_t RoundedPoolSize(size_t size) {
  size_t rounded = (size + kPoolAlignment - 1) / kPoolAlignment * kPoolAlignment;
  return rounded == 0 ? kPoolAlignment : rounded;
}

// SMRAM that no live buffer covers: a driver that reads or writes it has run
// off the end of a buffer or kept one past its free.
void MarkSmramUnowned(const uint8_t* address, size_t size) {
  ASAN_POISON_MEMORY_REGION(address, size);
  VALGRIND_MAKE_MEM_NOACCESS(address, size);
}

// A new pool buffer holds whatever SMRAM held before.
void MarkSmramAllocated(const uint8_t* address, size_t size) {
  ASAN_UNPOISON_MEMORY_REGION(address, size);
  VALGRIND_MAKE_MEM_UNDEFINED(address, size);
}

// The slots of the two tables, in the order Uefi.h lays them out after the
// header, with the names the traps report.
constexpr const char* kBootServiceNames[] = {
    "RaiseTPL",
    "RestoreTPL",
    "AllocatePages",
    "FreePages",
    "GetMemoryMap",
    "AllocatePool",
    "FreePool",
    "CreateEvent",
    "SetTimer",
    "WaitForEvent",
    "SignalEvent",
    "CloseEvent",
    "CheckEvent",
    "InstallProtocolInterface",
    "ReinstallProtocolInterface",
    "UninstallProtocolInterface",
    "HandleProtocol",
    "Reserved",
    "RegisterProtocolNotify",
    "LocateHandle",
    "LocateDevicePath",
    "InstallConfigurationTable",
    "LoadImage",
    "StartImage",
    "Exit",
    "UnloadImage",
    "ExitBootServices",
    "GetNextMonotonicCount",
    "Stall",
    "SetWatchdogTimer",
    "ConnectController",
    "DisconnectController",
    "OpenProtocol",
    "CloseProtocol",
    "OpenProtocolInformation",
    "ProtocolsPerHandle",
    "LocateHandleBuffer",
    "LocateProtocol",
    "InstallMultipleProtocolInterfaces",
    "UninstallMultipleProtocolInterfaces",
    "CalculateCrc32",
    "CopyMem",
    "SetMem",
    "CreateEventEx",
};
constexpr const char* kRuntimeServiceNames[] = {
    "GetTime",
    "SetTime",
    "GetWakeupTime",
    "SetWakeupTime",
    "SetVirtualAddressMap",
    "ConvertPointer",
    "GetVariable",
    "GetNextVariableName",
    "SetVariable",
    "GetNextHighMonotonicCount",
    "ResetSystem",
    "UpdateCapsule",
    "QueryCapsuleCapabilities",
    "QueryVariableInfo",
};

// Every member after the header is one pointer-sized slot.
template <typename Table>
constexpr size_t kSlotCount = (sizeof(Table) - sizeof(EFI_TABLE_HEADER)) / sizeof(void*);

static_assert(std::size(kBootServiceNames) == kSlotCount<EFI_BOOT_SERVICES>, "a name for every boot services slot");
static_assert(std::size(kRuntimeServiceNames) == kSlotCount<EFI_RUNTIME_SERVICES>,
              "a name for every runtime services slot");
static_assert(sizeof(EFI_BOOT_SERVICES) == sizeof(EFI_TABLE_HEADER) + kSlotCount<EFI_BOOT_SERVICES> * sizeof(void*),
              "the boot services table is the header and its slots");
static_assert(sizeof(EFI_RUNTIME_SERVICES) ==
                  sizeof(EFI_TABLE_HEADER) + kSlotCount<EFI_RUNTIME_SERVICES> * sizeof(void*),
              "the runtime services table is the header and its slots");

constexpr size_t SlotAt(size_t offset) { return (offset - sizeof(EFI_TABLE_HEADER)) / sizeof(void*); }

enum class ServicesTable { kBoot, kRuntime };

std::string ServiceName(ServicesTable table, size_t slot) {
  return table == ServicesTable::kBoot ? std::string("gBS->") + kBootServiceNames[slot]
                                       : std::string("gRT->") + kRuntimeServiceNames[slot];
}

}  // namespace

// The traps: one untyped function per slot, and for the slots that carry a
// type a function of exactly that type, so that a call through the table is
// well-formed and sanitizers see no type mismatch.
struct CalloutTrap {
  static EFI_STATUS Fire(ServicesTable table, size_t slot) {
    gActiveCore->ReportCallout(ServiceName(table, slot));
    return EFI_UNSUPPORTED;
  }

  template <ServicesTable kTable, size_t kSlot>
  static EFI_STATUS EFIAPI Untyped() {
    return Fire(kTable, kSlot);
  }

  template <ServicesTable kTable, typename Table, size_t... kSlots>
  static void FillUntyped(Table& table, std::index_sequence<kSlots...>) {
    void* const traps[] = {reinterpret_cast<void*>(&Untyped<kTable, kSlots>)...};
    static_assert(sizeof traps == sizeof(Table) - sizeof(EFI_TABLE_HEADER), "one trap per slot");
    std::memcpy(reinterpret_cast<uint8_t*>(&table) + sizeof(EFI_TABLE_HEADER), traps, sizeof traps);
  }

  static EFI_STATUS EFIAPI AllocatePool(EFI_MEMORY_TYPE, UINTN, VOID**) {
    return Fire(ServicesTable::kBoot, SlotAt(offsetof(EFI_BOOT_SERVICES, AllocatePool)));
  }
  static EFI_STATUS EFIAPI FreePool(VOID*) {
    return Fire(ServicesTable::kBoot, SlotAt(offsetof(EFI_BOOT_SERVICES, FreePool)));
  }
  static EFI_STATUS EFIAPI LocateProtocol(EFI_GUID*, VOID*, VOID**) {
    return Fire(ServicesTable::kBoot, SlotAt(offsetof(EFI_BOOT_SERVICES, LocateProtocol)));
  }
  static EFI_STATUS EFIAPI GetVariable(CHAR16*, EFI_GUID*, UINT32*, UINTN*, VOID*) {
    return Fire(ServicesTable::kRuntime, SlotAt(offsetof(EFI_RUNTIME_SERVICES, GetVariable)));
  }
  static EFI_STATUS EFIAPI GetNextVariableName(UINTN*, CHAR16*, EFI_GUID*) {
    return Fire(ServicesTable::kRuntime, SlotAt(offsetof(EFI_RUNTIME_SERVICES, GetNextVariableName)));
  }
  static EFI_STATUS EFIAPI SetVariable(CHAR16*, EFI_GUID*, UINT32, UINTN, VOID*) {
    return Fire(ServicesTable::kRuntime, SlotAt(offsetof(EFI_RUNTIME_SERVICES, SetVariable)));
  }
  static EFI_STATUS EFIAPI QueryVariableInfo(UINT32, UINT64*, UINT64*, UINT64*) {
    return Fire(ServicesTable::kRuntime, SlotAt(offsetof(EFI_RUNTIME_SERVICES, QueryVariableInfo)));
  }

  static void Arm(EFI_BOOT_SERVICES& boot, EFI_RUNTIME_SERVICES& runtime) {
    FillUntyped<ServicesTable::kBoot>(boot, std::make_index_sequence<kSlotCount<EFI_BOOT_SERVICES>>());
    boot.AllocatePool = &AllocatePool;
    boot.FreePool = &FreePool;
    boot.LocateProtocol = &LocateProtocol;

    FillUntyped<ServicesTable::kRuntime>(runtime, std::make_index_sequence<kSlotCount<EFI_RUNTIME_SERVICES>>());
    runtime.GetVariable = &GetVariable;
    runtime.GetNextVariableName = &GetNextVariableName;
    runtime.SetVariable = &SetVariable;
    runtime.QueryVariableInfo = &QueryVariableInfo;
  }
};

SmmCore::SmmCore() : smram_(kSmramSize) {
  assert(gActiveCore == nullptr && "one simulated SMM core at a time");
  gActiveCore = this;
  MarkSmramUnowned(smram_.data(), smram_.size());

  smst_.SmmAllocatePool = &SmmAllocatePoolThunk;
  smst_.SmmFreePool = &SmmFreePoolThunk;
  smst_.SmmLocateProtocol = &SmmLocateProtocolThunk;
  smst_.SmmInstallProtocolInterface = &SmmInstallProtocolInterfaceThunk;
  smst_.SmmRegisterProtocolNotify = &SmmRegisterProtocolNotifyThunk;
  smst_.SmiHandlerRegister = &SmiHandlerRegisterThunk;
  smst_.SmiHandlerUnRegister = &SmiHandlerUnRegisterThunk;
  smst_.SmiManage = &SmiManageThunk;
  smst_.NumberOfCpus = 1;

  InstallRealServices();

  systemTable_.BootServices = &bootServices_;
  systemTable_.RuntimeServices = &runtimeServices_;

  smmBase2_.InSmm = &InSmmThunk;
  smmBase2_.GetSmstLocation = &GetSmstLocationThunk;
  smmAccess2_.GetCapabilities = &GetCapabilitiesThunk;

  bootProtocols_[kSmmBase2ProtocolGuid] = &smmBase2_;
  bootProtocols_[kSmmAccess2ProtocolGuid] = &smmAccess2_;
}

SmmCore::~SmmCore() {
  // The arena goes back to the heap as ordinary memory.
  MarkSmramAllocated(smram_.data(), smram_.size());
  gActiveCore = nullptr;
}

void SmmCore::Reset() {
  smiHandlers_.Reset();
  smmProtocols_.Clear();
  notifies_.clear();
  bootImageHandles_.clear();
  drivers_.Reset();
  liveBuffers_.clear();
  smramUsed_ = 0;
  pool_ = {};
  MarkSmramUnowned(smram_.data(), smram_.size());
  InstallRealServices();
  callouts_.clear();
}

void SmmCore::InstallRealServices() {
  bootServices_ = EFI_BOOT_SERVICES{};
  bootServices_.LocateProtocol = &BootLocateProtocolThunk;
  bootServices_.FreePool = &BootFreePoolThunk;
  runtimeServices_ = EFI_RUNTIME_SERVICES{};
  calloutTrapsArmed_ = false;
}

void SmmCore::ArmCalloutTraps() {
  CalloutTrap::Arm(bootServices_, runtimeServices_);
  calloutTrapsArmed_ = true;
}

void SmmCore::ReportCallout(std::string service) {
  callouts_.push_back(std::move(service));
  if (calloutAction_ == CalloutAction::kAbort) {
    (void)std::fprintf(stderr, "SMM callout: the driver called %s after its entry point returned\n",
                       callouts_.back().c_str());
    std::abort();
  }
}

EFI_HANDLE SmmCore::InstallSmmProtocol(const EFI_GUID& guid, void* interface) {
  EFI_HANDLE handle = nullptr;
  if (smmProtocols_.Install(&handle, guid, interface) == EFI_SUCCESS) NotifyInstalled(guid, handle);
  return handle;
}

void SmmCore::SignalReadyToLock() { InstallSmmProtocol(kSmmReadyToLockProtocolGuid, nullptr); }

// As PiSmmCore's SmmRegisterProtocolNotify: a NULL function takes the
// registration away (EFI_NOT_FOUND when it is none); the same protocol and
// function again hand back the registration there is. Installations made
// before the registration are not reported.
EFI_STATUS SmmCore::RegisterProtocolNotify(const EFI_GUID& protocol, EFI_MM_NOTIFY_FN function, VOID** registration) {
  if (function == nullptr) {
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
  notifies_.push_back(std::make_unique<ProtocolNotify>(ProtocolNotify{protocol, function, runningImage_}));
  *registration = notifies_.back().get();
  return EFI_SUCCESS;
}

// As SmmNotifyProtocol: each function registered for the protocol, in
// registration order, with the interface and the handle it went on.
void SmmCore::NotifyInstalled(const EFI_GUID& protocol, EFI_HANDLE handle) {
  void* interface = nullptr;
  if (smmProtocols_.HandleProtocol(handle, protocol, &interface) != EFI_SUCCESS) return;
  std::vector<EFI_MM_NOTIFY_FN> functions;
  for (const auto& notify : notifies_) {
    if (notify->protocol == protocol) functions.push_back(notify->function);
  }
  for (EFI_MM_NOTIFY_FN function : functions) function(&protocol, interface, handle);
}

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
  return smmProtocols_.Locate(protocol) != nullptr || bootProtocols_.count(protocol) != 0;
}

EFI_STATUS SmmCore::StartImage(SmmModule& module) {
  bootImageHandles_.push_back(std::make_unique<BootImageHandle>());
  module.imageHandle = bootImageHandles_.back().get();
  runningImage_ = module.image.get();
  EFI_STATUS status = module.image->EntryPoint()(module.imageHandle, &systemTable_);
  runningImage_ = nullptr;
  return status;
}

// As upstream, the image's pages go: nothing of the image can be reached.
// Its SMM pool stays allocated (upstream frees only the pages of the image).
void SmmCore::UnloadImage(SmmModule& module) {
  module.removedAtUnload = smmProtocols_.RemoveInstalledBy(module.image.get());
  notifies_.erase(std::remove_if(notifies_.begin(), notifies_.end(),
                                 [&](const auto& notify) { return notify->registrant == module.image.get(); }),
                  notifies_.end());
  module.image->Unload();
}

bool SmmCore::InSmram(const void* address) const {
  const auto* byte = static_cast<const uint8_t*>(address);
  return byte >= smram_.data() && byte < smram_.data() + smram_.size();
}

EFI_STATUS SmmCore::AllocatePool(UINTN size, VOID** buffer) {
  if (buffer == nullptr) return EFI_INVALID_PARAMETER;
  size_t rounded = RoundedPoolSize(size);
  if (size > smram_.size() || rounded > smram_.size() - smramUsed_) return EFI_OUT_OF_RESOURCES;
  uint8_t* start = smram_.data() + smramUsed_;
  MarkSmramAllocated(start, size);
  *buffer = start;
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
  MarkSmramUnowned(static_cast<uint8_t*>(buffer), RoundedPoolSize(found->second));
  liveBuffers_.erase(found);
  ++pool_.smmFrees;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SmmCore::SmmAllocatePoolThunk(EFI_MEMORY_TYPE, UINTN size, VOID** buffer) {
  return gActiveCore->AllocatePool(size, buffer);
}

EFI_STATUS EFIAPI SmmCore::SmmFreePoolThunk(VOID* buffer) { return gActiveCore->FreePool(buffer); }

// The signature is EFI_LOCATE_PROTOCOL's.
// cppcheck-suppress constParameter
EFI_STATUS EFIAPI SmmCore::SmmLocateProtocolThunk(EFI_GUID* guid, VOID* registration, VOID** interface) {
  if (guid == nullptr || interface == nullptr) return EFI_INVALID_PARAMETER;
  *interface = nullptr;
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
  if (status == EFI_SUCCESS) gActiveCore->NotifyInstalled(*guid, *handle);
  return status;
}

EFI_STATUS EFIAPI SmmCore::SmmRegisterProtocolNotifyThunk(const EFI_GUID* protocol, EFI_MM_NOTIFY_FN function,
                                                          VOID** registration) {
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
