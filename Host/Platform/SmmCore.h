// The SMM core of the simulated platform: the SMM services table with its
// protocol database and pool, the boot-time tables a loading driver sees
// (system table, boot services, runtime services, the SMM base and SMM access
// protocols), and the start of a driver image. Once the image's entry point
// has returned, the boot-time tables can be swapped for traps that catch any
// call the driver makes through them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "EdkInterfaces.h"
#include "SmiHandlerDatabase.h"

namespace tessaloran {

class DriverImage;
struct CalloutTrap;

// What a trapped boot-time or runtime service call does after it has been
// recorded: stop the process with the service's name (a callout is a defect
// in any run), or return EFI_UNSUPPORTED to the driver so that a test can
// look at Callouts().
enum class CalloutAction { kAbort, kRecord };

struct PoolCounters {
  unsigned smmAllocations = 0;  // SmmAllocatePool calls that succeeded
  unsigned smmFrees = 0;        // SmmFreePool calls that freed a live buffer
  unsigned badSmmFrees = 0;     // SmmFreePool calls on anything else
  unsigned bootFrees = 0;       // boot services FreePool calls
  size_t smmBytesLive = 0;      // SMM pool bytes allocated and not freed
};

class SmmCore {
 public:
  SmmCore();
  ~SmmCore();
  SmmCore(const SmmCore&) = delete;
  SmmCore& operator=(const SmmCore&) = delete;

  // A platform reset: the SMM protocol database and SMRAM start empty, and
  // the boot-time tables hold the real services again.
  void Reset();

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

  // Root and GUID-keyed SMI handlers, behind gSmst->SmiHandlerRegister,
  // SmiHandlerUnRegister and SmiManage.
  SmiHandlerDatabase& SmiHandlers() { return smiHandlers_; }

  // SMM protocol database, as SmmLocateProtocol searches it.
  void InstallSmmProtocol(const EFI_GUID& guid, void* interface);
  void UninstallSmmProtocol(const EFI_GUID& guid);

  // Boot-time protocols the library frame locates; both are present unless
  // a test takes one away.
  void SetBootProtocolPresent(const EFI_GUID& guid, bool present);

  // A boot-time protocol of another platform piece (MM communication).
  void InstallBootProtocol(const EFI_GUID& guid, void* interface) { bootProtocols_[guid] = interface; }

  // When set, GetCapabilities describes an SMRAM range that does not hold
  // the SMM pool, as on a platform that misreports its SMRAM map.
  void SetSmramMapMisreported(bool misreported) { smramMapMisreported_ = misreported; }

  // Runs the image's entry point, as the SMM core does when it dispatches
  // the driver; returns the image's status.
  EFI_STATUS StartImage(const DriverImage& image);

  EFI_SMM_SYSTEM_TABLE2* Smst() { return &smst_; }
  EFI_SYSTEM_TABLE* SystemTable() { return &systemTable_; }
  EFI_HANDLE ImageHandle() { return &imageHandleStorage_; }
  const PoolCounters& Pool() const { return pool_; }
  bool InSmram(const void* address) const;
  const uint8_t* SmramBase() const { return smram_.data(); }
  size_t SmramSize() const { return smram_.size(); }

 private:
  static EFI_STATUS EFIAPI SmmAllocatePoolThunk(EFI_MEMORY_TYPE type, UINTN size, VOID** buffer);
  static EFI_STATUS EFIAPI SmmFreePoolThunk(VOID* buffer);
  static EFI_STATUS EFIAPI SmmLocateProtocolThunk(EFI_GUID* guid, VOID* registration, VOID** interface);
  static EFI_STATUS EFIAPI SmmInstallProtocolInterfaceThunk(EFI_HANDLE* handle, EFI_GUID* guid, EFI_INTERFACE_TYPE type,
                                                            VOID* interface);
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

  friend struct CalloutTrap;

  void InstallRealServices();
  void ReportCallout(std::string service);

  EFI_STATUS AllocatePool(UINTN size, VOID** buffer);
  EFI_STATUS FreePool(VOID* buffer);

  EFI_SMM_SYSTEM_TABLE2 smst_{};
  EFI_SYSTEM_TABLE systemTable_{};
  EFI_BOOT_SERVICES bootServices_{};
  EFI_RUNTIME_SERVICES runtimeServices_{};
  EFI_SMM_BASE2_PROTOCOL smmBase2_{};
  EFI_SMM_ACCESS2_PROTOCOL smmAccess2_{};
  UINT8 imageHandleStorage_ = 0;

  SmiHandlerDatabase smiHandlers_;
  std::map<EFI_GUID, void*> smmProtocols_;
  std::map<EFI_GUID, void*> bootProtocols_;

  bool calloutTrapsArmed_ = false;
  CalloutAction calloutAction_ = CalloutAction::kAbort;
  std::vector<std::string> callouts_;

  // SMRAM: a fixed arena with a bump allocator, emptied at reset. Bytes
  // outside live buffers are poisoned for AddressSanitizer and no-access for
  // memcheck, and a new buffer is undefined, as real pool memory is.
  std::vector<uint8_t> smram_;
  size_t smramUsed_ = 0;
  std::map<const void*, size_t> liveBuffers_;
  bool smramMapMisreported_ = false;
  PoolCounters pool_;
};

}  // namespace tessaloran
