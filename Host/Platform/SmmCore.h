// The SMM core of the simulated platform, in either of upstream's two
// flavours (MmCoreKind): the SMM services table that ties
// its pieces together (the protocol database, SMRAM pool, the driver
// dispatcher), the boot-time tables a loading driver sees (system table,
// boot services, runtime services, the SMM base and SMM access protocols),
// and the start and unload of module images. Once the entry points have
// returned, the boot-time tables can be swapped for traps that catch any
// call a driver makes through them.
//
// As a Standalone MM core (StandaloneMmPkg/Core) it discovers only
// MM_STANDALONE modules and starts each with the MM system table (the same
// table, with the MM names) in place of the EFI system table; the boot-time
// tables and protocols are out of MM code's reach from the start: the
// dependency expressions see the MM protocol database alone, and the
// callout traps are armed before the first module starts. The
// communication buffer it copies into MMRAM (MmCommunication) lies in the
// core's own part of SMRAM, past the pool. Where it differs from upstream's
// StandaloneMmCore, and why no module can tell:
// - The MM entry installs and uninstalls no MmEntryNotify and MmExitNotify
//   protocols; nothing of the package registers for them.
// - Only the legacy EFI_MM_COMMUNICATE_HEADER is served, the one the shell
//   tool and the package's callers send; a V3 header is read as legacy.
// - The fixed communication buffer and the core's copy are 4 pages, not
//   PcdMmCommBufferPages: the package's calls take 48 bytes.
// - There is no MM IPL, no HOB list and no FV of MM modules: the platform
//   holds the modules, and the core dispatches them at boot as the
//   traditional one does.
//
// Where it still differs from upstream's PiSmmCore, and why no driver can
// tell:
// - No EFI_LOADED_IMAGE_PROTOCOL is installed for an image. Upstream puts
//   one on the image handle the entry point gets (a handle of the boot-time
//   database, as here, so that SmmInstallProtocolInterface on it is
//   EFI_INVALID_PARAMETER in both) and one on an SMM handle of the image's
//   own; only an image with an unload handler opens it (the entry point
//   glue installs the handler there), and the package's modules have none.
// - An image whose entry point fails loses the interfaces it installed:
//   upstream frees the image's pages but leaves those interfaces in the
//   database, pointing into freed SMRAM, so any later use is a fault on real
//   firmware. The simulation takes them away and keeps what it took in the
//   module's record (SmmModule::removedAtUnload), so a test can flag a
//   driver that fails after installing something. Its SMI handlers stay
//   registered, as upstream leaves them.
// - The SMM driver dispatch runs once a boot. Upstream's SMM IPL runs the
//   SMM dispatcher again whenever the DXE dispatcher has made progress, so a
//   module waiting for a boot-services protocol installed later starts then;
//   the simulated platform installs every boot-time protocol before its one
//   dispatch, so a second run would find nothing new to schedule.
// - A module's image is loaded when the platform is put together (a file
//   that is no image is refused there), not when its depex first holds;
//   upstream reads the image from the firmware volume only then. The
//   module's globals are laid down anew before each start, as a fresh load
//   would leave them.
// - SMM pool is a bump allocator over a 64 KiB arena that never reuses
//   freed memory; a driver sees pool semantics (alignment, distinct
//   buffers, frees checked) but not upstream's reuse pattern.
// - SmmLocateProtocol takes no registration (a non-NULL one is
//   EFI_INVALID_PARAMETER); upstream would return the next interface
//   installed since the registration's last call. The package's modules
//   register notifications only to hear of an installation.
// - A notification registered by an image whose entry point fails goes with
//   the image; upstream keeps it, pointing into freed SMRAM.
// - The SMM services table slots other than pool, protocol install and
//   locate and the SMI handler services are left empty; a driver calling one
//   faults, as it would on a NULL slot. The platform's pieces fill the slots
//   they stand for (the CPU save states, the current CPU).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DriverDispatcher.h"
#include "EdkInterfaces.h"
#include "ProtocolDatabase.h"
#include "SmiHandlerDatabase.h"
#include "SmramPool.h"

namespace tessaloran {

// What a trapped boot-time or runtime service call does after it has been
// recorded: stop the process with the service's name (a callout is a defect
// in any run), or return EFI_UNSUPPORTED to the driver so that a test can
// look at Callouts().
enum class CalloutAction { kAbort, kRecord };

// Which MM core the platform boots: the traditional SMM core (PiSmmCore),
// which loads DXE_SMM_DRIVERs during DXE, or a Standalone MM core, which
// loads MM_STANDALONE modules before DXE exists.
enum class MmCoreKind { kTraditional, kStandalone };

class SmmCore : private DispatchServices {
 public:
  SmmCore();
  ~SmmCore();
  SmmCore(const SmmCore&) = delete;
  SmmCore& operator=(const SmmCore&) = delete;

  // A platform reset: the SMM protocol database and SMRAM start empty, the
  // boot-time tables hold the real services again (under a Standalone MM
  // core, traps from the start), and every module of the core's kind is
  // waiting to be dispatched.
  void Reset();

  // The MM core of the next reset; the traditional one unless set.
  void SetKind(MmCoreKind kind) { kind_ = kind; }
  MmCoreKind Kind() const { return kind_; }

  // The modules of the platform's firmware volume; see DriverDispatcher for
  // what Add throws. Dispatch() runs the SMM driver dispatcher: each module
  // whose depex holds is loaded and started, in depex order.
  size_t AddModule(ModuleFile file) { return drivers_.Add(std::move(file)); }
  void Dispatch() { drivers_.Dispatch(*this); }
  void DispatchIgnoringDepexOf(size_t index) { drivers_.DispatchIgnoringDepexOf(index, *this); }
  SmmModule& Module(size_t index) { return drivers_.Module(index); }
  const SmmModule& Module(size_t index) const { return drivers_.Module(index); }
  const DriverDispatcher& Drivers() const { return drivers_; }

  // An SMM driver runs its SMIs after the boot services are gone and the
  // runtime services have moved out of reach; from the end of its entry point
  // it may use only gSmst and the SMM protocols. Arming puts a trap in every
  // slot of the boot services and runtime services tables (the ones gST, gBS
  // and gRT point at); each trapped call is recorded as "gBS->Name" or
  // "gRT->Name" in Callouts(), which Reset() empties.
  void ArmCalloutTraps();
  bool CalloutTrapsArmed() const { return calloutTrapsArmed_; }
  const std::vector<std::string>& Callouts() const { return callouts_; }
  void SetCalloutAction(CalloutAction action) { calloutAction_ = action; }

  // The platform's own SMM protocols, each on a new handle; the handle is
  // returned. Notifications registered for the protocol run, as for an
  // installation through the services table.
  EFI_HANDLE InstallSmmProtocol(const EFI_GUID& guid, void* interface);

  // What PiSmmCore's handler of the DXE SMM ready-to-lock event does in
  // SMM: installs gEfiSmmReadyToLockProtocolGuid, with no interface, on a
  // new handle, which runs every notification registered for it.
  void SignalReadyToLock();

  // SmmRegisterProtocolNotify registrations that are in force.
  size_t ProtocolNotifyCount() const { return notifies_.size(); }
  ProtocolDatabase& SmmProtocols() { return smmProtocols_; }
  const ProtocolDatabase& SmmProtocols() const { return smmProtocols_; }

  // Root and GUID-keyed SMI handlers, behind gSmst->SmiHandlerRegister,
  // SmiHandlerUnRegister and SmiManage.
  SmiHandlerDatabase& SmiHandlers() { return smiHandlers_; }

  // Boot-time protocols the library instances locate; both are present unless
  // a test takes one away.
  void SetBootProtocolPresent(const EFI_GUID& guid, bool present);
  bool BootProtocolPresent(const EFI_GUID& guid) const { return bootProtocols_.count(guid) != 0; }

  // A boot-time protocol of another platform piece (MM communication).
  void InstallBootProtocol(const EFI_GUID& guid, void* interface) { bootProtocols_[guid] = interface; }

  // When set, GetCapabilities describes an SMRAM range that does not hold
  // the SMM pool, as on a platform that misreports its SMRAM map.
  void SetSmramMapMisreported(bool misreported) { smramMapMisreported_ = misreported; }

  EFI_SMM_SYSTEM_TABLE2* Smst() { return &smst_; }
  // The same table under its MM name, as MmServicesTableLib and a
  // Standalone MM core hand it out.
  EFI_MM_SYSTEM_TABLE* Mmst() { return reinterpret_cast<EFI_MM_SYSTEM_TABLE*>(&smst_); }
  EFI_SYSTEM_TABLE* SystemTable() { return &systemTable_; }
  const PoolCounters& Pool() const { return smram_.Counters(); }
  bool InSmram(const void* address) const { return smram_.Contains(address); }
  const uint8_t* SmramBase() const { return smram_.Base(); }
  size_t SmramSize() const { return smram_.Size(); }

  // The MMRAM buffer a Standalone MM core copies each communication buffer
  // into (upstream's internal copy of the fixed communication buffer); it
  // lies in SMRAM, outside the pool.
  static constexpr size_t kCommunicationCopySize = size_t{4} * EFI_PAGE_SIZE;
  uint8_t* CommunicationCopy() { return smram_.Reserved(); }

 private:
  static EFI_STATUS EFIAPI SmmAllocatePoolThunk(EFI_MEMORY_TYPE type, UINTN size, VOID** buffer);
  static EFI_STATUS EFIAPI SmmFreePoolThunk(VOID* buffer);
  static EFI_STATUS EFIAPI SmmLocateProtocolThunk(EFI_GUID* guid, VOID* registration, VOID** interface);
  static EFI_STATUS EFIAPI SmmInstallProtocolInterfaceThunk(EFI_HANDLE* handle, EFI_GUID* guid, EFI_INTERFACE_TYPE type,
                                                            VOID* interface);
  static EFI_STATUS EFIAPI SmmRegisterProtocolNotifyThunk(const EFI_GUID* protocol, EFI_MM_NOTIFY_FN function,
                                                          VOID** registration);
  static EFI_STATUS EFIAPI SmiHandlerRegisterThunk(EFI_SMM_HANDLER_ENTRY_POINT2 handler, const EFI_GUID* handlerType,
                                                   EFI_HANDLE* dispatchHandle);
  static EFI_STATUS EFIAPI SmiHandlerUnRegisterThunk(EFI_HANDLE dispatchHandle);
  static EFI_STATUS EFIAPI SmiManageThunk(const EFI_GUID* handlerType, const VOID* context, VOID* commBuffer,
                                          UINTN* commBufferSize);
  static EFI_STATUS EFIAPI BootLocateProtocolThunk(EFI_GUID* guid, VOID* registration, VOID** interface);
  static EFI_STATUS EFIAPI BootFreePoolThunk(VOID* buffer);
  static EFI_STATUS EFIAPI GetSmstLocationThunk(const EFI_SMM_BASE2_PROTOCOL* self, EFI_SMM_SYSTEM_TABLE2** smst);
  static EFI_STATUS EFIAPI InSmmThunk(const EFI_SMM_BASE2_PROTOCOL* self, BOOLEAN* inSmram);
  static EFI_STATUS EFIAPI GetCapabilitiesThunk(const EFI_SMM_ACCESS2_PROTOCOL* self, UINTN* size,
                                                EFI_SMRAM_DESCRIPTOR* map);

  bool ProtocolInstalled(const EFI_GUID& protocol) override;
  EFI_STATUS StartImage(SmmModule& module) override;
  void UnloadImage(SmmModule& module) override;

  void InstallRealServices();
  static void ReportCalloutToActiveCore(const std::string& service);
  void ReportCallout(const std::string& service);

  EFI_SMM_SYSTEM_TABLE2 smst_{};
  EFI_SYSTEM_TABLE systemTable_{};
  EFI_BOOT_SERVICES bootServices_{};
  EFI_RUNTIME_SERVICES runtimeServices_{};
  EFI_SMM_BASE2_PROTOCOL smmBase2_{};
  EFI_SMM_ACCESS2_PROTOCOL smmAccess2_{};

  // One SmmRegisterProtocolNotify registration; the registration handed
  // back is the address of one of these.
  struct ProtocolNotify {
    EFI_GUID protocol{};
    EFI_MM_NOTIFY_FN function = nullptr;
    const DriverImage* registrant = nullptr;
  };
  EFI_STATUS RegisterProtocolNotify(const EFI_GUID& protocol, EFI_MM_NOTIFY_FN function, VOID** registration);
  void NotifyInstalled(const EFI_GUID& protocol, EFI_HANDLE handle);

  ProtocolDatabase smmProtocols_;
  std::vector<std::unique_ptr<ProtocolNotify>> notifies_;  // in registration order
  // Registrations a reset took away, handed out again as new ones.
  std::vector<std::unique_ptr<ProtocolNotify>> freedNotifies_;
  SmiHandlerDatabase smiHandlers_;
  // The image handles the entry points are given: as upstream's, handles of
  // the boot-time database, which the SMM database does not know. Each start
  // of a boot gets one no other start of that boot has; a reset hands them
  // out again from the first, as the memory of a boot's handles is free
  // again after a reset.
  struct BootImageHandle {};
  std::vector<std::unique_ptr<BootImageHandle>> bootImageHandles_;
  size_t bootImageHandlesGiven_ = 0;  // this boot's
  std::map<EFI_GUID, void*> bootProtocols_;
  DriverDispatcher drivers_;
  const DriverImage* runningImage_ = nullptr;  // whose entry point is running

  MmCoreKind kind_ = MmCoreKind::kTraditional;
  bool calloutTrapsArmed_ = false;
  CalloutAction calloutAction_ = CalloutAction::kAbort;
  std::vector<std::string> callouts_;

  // SMRAM: 64 KiB of SMM pool, then the core's communication copy.
  static constexpr size_t kPoolSize = size_t{64} * 1024;
  SmramPool smram_;
  bool smramMapMisreported_ = false;
};

}  // namespace tessaloran
