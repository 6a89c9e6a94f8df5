// The platform's variable service as SMM code reaches it through
// EFI_SMM_VARIABLE_PROTOCOL, answering as upstream EDK II's does
// (MdeModulePkg/Universal/Variable/RuntimeDxe in its SMM instance, with
// VarCheckLib and AuthVariableLib; the rules are in VariableRules):
// variables by name and vendor GUID, a boot-services phase and an
// OS-runtime phase, non-volatile variables in a VariableStorage and volatile
// ones in RAM. Counts every call and can be told to fail the next calls, as
// a flash part or a busy store would.
//
// As upstream: GetVariable's parameter statuses (NULL pointers, an empty
// name not found), EFI_BUFFER_TOO_SMALL with the size and the attributes
// set as on success; SetVariable's checks in upstream's order (reserved
// bits, runtime without boot-service access, non-volatile alone, the
// authenticated-write bits, hardware error records, PcdMaxVariableSize with
// the authenticated header, VarCheckLib's properties and handlers once End
// of DXE has passed, attributes other than the stored variable's), with
// upstream's request source: writers through EFI_SMM_VARIABLE_PROTOCOL are
// trusted, writers through the runtime services (RuntimeServices()) are not;
// deletion by no data or no access, the append bit (appends, never stored),
// a rewrite of the same data answered without a flash write; after
// ExitBootServices, variables without runtime access hidden from
// GetVariable and write-protected, volatile variables write-protected, only
// NV+RT variables created, no reclaim; volatile variables lost at reset.
//
// Left out on purpose, since a driver that reads and rewrites its own
// variables cannot tell the difference:
// - Injected faults fail a call at once with EFI_DEVICE_ERROR, before any
//   check; upstream fails only at the flash write. They stand for a part
//   that fails, not for one of upstream's paths.
// - No signature is ever accepted: with AuthVariableLib, an authenticated
//   write is refused (EFI_SECURITY_VIOLATION, or EFI_UNSUPPORTED for the
//   deprecated counter-based kind) as an unsigned one is upstream; deleting
//   an authenticated variable with attributes 0 succeeds, as upstream's does
//   with physical presence asserted.
// - VarCheckLib (VarCheck.h) is there with its properties and handlers;
//   variable policies, the MOR lock, language variable updates, the variable
//   HOB and quotas are not: upstream has none of these for the driver's
//   variables.
// - GetNextVariableName and QueryVariableInfo answer EFI_UNSUPPORTED; the
//   driver calls neither.
// - Capacity and reclaim belong to the storage; MemoryVariableStorage has
//   no limit, so it never answers EFI_OUT_OF_RESOURCES, while
//   NvImageVariableStorage fills as upstream's flash store does.
// - Put lays down a variable directly, as the platform's own provisioning
//   would, without SetVariable's checks; it refuses only what no upstream
//   store can hold (no data, attributes 0, the append bit). PutUnchecked
//   takes even those, for tests of a driver's defences against a damaged
//   store.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "EdkInterfaces.h"
#include "VarCheck.h"
#include "VariableRules.h"
#include "VariableStorage.h"

namespace tessaloran {

// How many SmmGetVariable and SmmSetVariable calls reached the store, failed
// ones and those answered without a flash write included.
struct VariableTraffic {
  unsigned gets = 0;
  unsigned sets = 0;

  VariableTraffic operator-(const VariableTraffic& earlier) const { return {gets - earlier.gets, sets - earlier.sets}; }
  bool operator==(const VariableTraffic& other) const { return gets == other.gets && sets == other.sets; }
};

// One SmmSetVariable call as the store saw it.
struct VariableWrite {
  std::u16string name;
  EFI_GUID guid{};
  UINT32 attributes = 0;
  std::vector<uint8_t> data;
  EFI_STATUS status = EFI_SUCCESS;
  // Whether the call changed the non-volatile storage: upstream answers a
  // rewrite of the same data without writing the flash.
  bool flashWritten = false;
};

enum class VariableOperation { kGet, kSet };

class VariableService {
 public:
  explicit VariableService(const VariableServiceSettings& settings = {});
  ~VariableService();
  VariableService(const VariableService&) = delete;
  VariableService& operator=(const VariableService&) = delete;

  // The protocol interface to publish in the SMM protocol database; its
  // writers are trusted.
  EFI_SMM_VARIABLE_PROTOCOL* Protocol() { return &protocol_; }
  // The same services as the runtime services' GetVariable and SetVariable
  // reach them, through the variable driver's runtime half and its
  // communication buffer: the writers of DXE drivers, UEFI applications and
  // the operating system, all untrusted.
  EFI_SMM_VARIABLE_PROTOCOL* RuntimeServices() { return &runtimeServices_; }
  // EDKII_SMM_VAR_CHECK_PROTOCOL, which the variable driver produces beside
  // the SMM variable protocol, and the checks behind it.
  EDKII_SMM_VAR_CHECK_PROTOCOL* VarCheckProtocol() { return varCheck_.Protocol(); }
  const VarCheck& Checks() const { return varCheck_; }

  // The platform's build settings, in place of upstream's defaults; for a
  // platform set up before its first boot.
  void Configure(const VariableServiceSettings& settings) { settings_ = settings; }

  // A platform reset: volatile variables are gone, and the service is back
  // in its boot-services phase; the non-volatile storage is as the variable
  // driver leaves it when it starts.
  void Reset();
  // ExitBootServices: from now on the service answers as at OS runtime. The
  // boot's ReadyToBoot comes first, with what the storage does then.
  void ExitBootServices();
  VariablePhase Phase() const { return phase_; }
  // End of DXE, as the variable driver's notification sees it: VarCheckLib's
  // properties apply from now on and no more can be registered.
  void EndOfDxe() { varCheck_.EndOfDxe(); }

  // SetVariable as a writer of the given source makes it: what the protocol
  // tables call, and what a test or scenario calls directly.
  EFI_STATUS SetVariable(const CHAR16* name, const EFI_GUID* guid, UINT32 attributes, UINTN size, const VOID* data,
                         RequestSource source);

  // Direct access, as another platform component or the test bench has it;
  // none of these count as traffic. Put throws std::invalid_argument for a
  // variable upstream's store could never hold (WhyUpstreamCannotHold), and
  // std::runtime_error naming the status when the storage refuses it (a
  // full store image, a variable over its size limit).
  void Put(std::u16string_view name, const EFI_GUID& guid, UINT32 attributes, std::vector<uint8_t> data);
  // Lays down any variable, even one upstream could never hold, as a
  // damaged store might present it; for tests of a driver's defences.
  void PutUnchecked(std::u16string_view name, const EFI_GUID& guid, UINT32 attributes, std::vector<uint8_t> data);
  void Erase(std::u16string_view name, const EFI_GUID& guid);
  std::optional<Variable> Find(std::u16string_view name, const EFI_GUID& guid) const;
  // The same into a variable the caller keeps, reusing its buffer (see
  // VariableStorage::FindInto).
  bool FindInto(std::u16string_view name, const EFI_GUID& guid, Variable& into) const;
  // The name and vendor GUID of every variable held, in name order.
  std::vector<std::pair<std::u16string, EFI_GUID>> Keys() const;
  // The same in store order: the non-volatile storage's, then the volatile
  // variables in theirs.
  std::vector<VariableKey> KeysInStoreOrder() const;

  // The next `count` calls of `operation`, once `after` calls of it have
  // succeeded, fail with EFI_DEVICE_ERROR. A new plan replaces the old one.
  void FailNext(VariableOperation operation, unsigned count, unsigned after = 0);
  void ClearFaults();

  VariableTraffic Traffic() const { return traffic_; }
  // SmmSetVariable calls that changed the non-volatile storage.
  unsigned FlashWrites() const { return flashWrites_; }
  const std::vector<VariableWrite>& Writes() const { return writes_; }
  const VariableServiceSettings& Settings() const { return settings_; }

  // The non-volatile storage, MemoryVariableStorage until replaced. Its
  // variables stay as they are; the store's counts and log carry on.
  VariableStorage& NonVolatileStorage() { return *nonVolatile_; }
  const VariableStorage& NonVolatileStorage() const { return *nonVolatile_; }
  void UseNonVolatileStorage(std::unique_ptr<VariableStorage> storage) { nonVolatile_ = std::move(storage); }

  // Forgets the writes seen so far, for a user that runs for long and has
  // read what it needs of them.
  void ClearWrites();

 private:
  struct FaultPlan {
    unsigned after = 0;
    unsigned count = 0;
  };

  static EFI_STATUS EFIAPI GetVariableThunk(CHAR16* name, EFI_GUID* guid, UINT32* attributes, UINTN* size, VOID* data);
  static EFI_STATUS EFIAPI GetNextVariableNameThunk(UINTN* size, CHAR16* name, EFI_GUID* guid);
  static EFI_STATUS EFIAPI SetVariableThunk(CHAR16* name, EFI_GUID* guid, UINT32 attributes, UINTN size, VOID* data);
  static EFI_STATUS EFIAPI UntrustedSetVariableThunk(CHAR16* name, EFI_GUID* guid, UINT32 attributes, UINTN size,
                                                     VOID* data);
  static EFI_STATUS EFIAPI QueryVariableInfoThunk(UINT32 attributes, UINT64* maximumStorage, UINT64* remainingStorage,
                                                  UINT64* maximumSize);

  EFI_STATUS GetVariable(const CHAR16* name, const EFI_GUID* guid, UINT32* attributes, UINTN* size, VOID* data);
  // Carries out what the rules decided; the status of the call.
  EFI_STATUS Apply(const VariableKey& key, const SetDecision& decision, VariableWrite& write);
  VariableStorage& StorageFor(UINT32 attributes);
  // A log entry for the next SetVariable, with the buffers of one cleared.
  VariableWrite TakeSpareWrite();
  // Consumes one call of a fault plan; true when this call is to fail.
  static bool InjectFault(FaultPlan& plan);
  static void Settle(FaultPlan& plan, EFI_STATUS status);
  static EFI_STATUS Settled(FaultPlan& plan, EFI_STATUS status);

  EFI_SMM_VARIABLE_PROTOCOL protocol_{};
  EFI_SMM_VARIABLE_PROTOCOL runtimeServices_{};
  VarCheck varCheck_;
  VariableServiceSettings settings_;
  VariablePhase phase_ = VariablePhase::kBootServices;
  std::unique_ptr<VariableStorage> nonVolatile_;
  MemoryVariableStorage volatile_;
  // Where GetVariable finds the variable it answers with, kept from call to
  // call so that a read copies its bytes without allocating.
  Variable found_;
  FaultPlan getFaults_;
  FaultPlan setFaults_;
  VariableTraffic traffic_;
  unsigned flashWrites_ = 0;
  std::vector<VariableWrite> writes_;
  // Buffers handed on from call to call: the entries ClearWrites took out of
  // the log, a key's name, and a variable as a SetVariable found it.
  std::vector<VariableWrite> spareWrites_;
  std::u16string spareKeyName_;
  std::optional<Variable> spareExisting_;
};

// Copies a NUL-terminated CHAR16 string; nullopt for NULL.
std::optional<std::u16string> Char16String(const CHAR16* text);
// The same string read in place, for a lookup that keeps no copy; only for
// a string that is not NULL. CHAR16 and char16_t are both the UCS-2 code
// unit, two bytes wide.
std::u16string_view Char16View(const CHAR16* text);

}  // namespace tessaloran
