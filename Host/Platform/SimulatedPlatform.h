// The simulated platform as a whole: SMM core, CPUs with their save states,
// the APM control port, MM communication, the variable store, and in its
// firmware volume the SMI function dispatcher module and the Tessaloran SMI
// services module. Boot() is a platform reset followed by the SMM driver
// dispatch; ExitBootServices() hands the platform to an operating system;
// Smi() is software raising an SMI function call by the register convention.
//
// The firmware volume holds both flavours of the two modules; the MM core
// chosen for a boot (SetMmCore) discovers the flavour of its own type.
//
// Adding a module to every boot: AddModule(ModuleFile{image, inf,
// libraryDepex}) once, after construction; each Boot() then dispatches it
// with the others, in depex order, and Core().Module(index) tells whether it
// started and how its entry point ended.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ApmControlPort.h"
#include "DriverImage.h"
#include "EdkInterfaces.h"
#include "HostSmiFunctionDispatcher.h"
#include "MmCommunication.h"
#include "SmiStatusRegister.h"
#include "SmmCore.h"
#include "SmmCpuService.h"
#include "SmmSwDispatch.h"
#include "UefiMemoryMap.h"
#include "VariableService.h"

namespace tessaloran {

inline constexpr std::u16string_view kSecurityStatusVariableName = u"OrvaneSecurityStatus";
inline constexpr std::u16string_view kFpConfigVariableName = u"OrvaneTessaloranFpConfig";
inline constexpr UINT32 kDefaultVariableAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

// The driver's service state, read from the image's globals.
struct ServiceState {
  bool enabled = false;
  uint8_t lock = 0;
  uint8_t secondary = 0;
  uint32_t key = 0;  // the four key bytes read as a little-endian word

  bool operator==(const ServiceState& other) const {
    return enabled == other.enabled && lock == other.lock && secondary == other.secondary && key == other.key;
  }
};

// The library instances an image of the driver links, as a platform's DSC
// maps them. kAsBuilt is what the package's own DSC gives the driver
// (UefiBootServicesTableLib and SmmServicesTableLib); a platform whose
// library instances pull in MemoryAllocationLib gets the SMM instance as
// well, which copies the SMRAM map at load and frees the copy when the entry
// point fails.
enum class DriverLibraries { kAsBuilt, kWithSmmMemoryAllocationLib };

// The driver module with the given library instances ($TESSALORAN_IMAGE, when set,
// replaces the image of the as-built library instances).
ModuleFile DriverModule(DriverLibraries libraries = DriverLibraries::kAsBuilt);

// The ApmSmiSourceLib instance a dispatcher image links: the package DSC's,
// for chipsets that record no APM status, or the ICH-family one.
enum class ApmSmiSource { kCommandByte, kIchSmiStatus };

// The dispatcher module as the build produced it
// ($TESSALORAN_DISPATCHER_IMAGE, when set, replaces the image of the
// package DSC's instance).
ModuleFile DispatcherModule(ApmSmiSource source = ApmSmiSource::kCommandByte);

// The platform's security status lock module, as the package's reference
// platform setup adds it.
ModuleFile SecurityStatusLockModule();

// The two modules as their MM_STANDALONE .infs build them, for a Standalone
// MM core ($TESSALORAN_STANDALONE_MM_IMAGE and
// $TESSALORAN_STANDALONE_MM_DISPATCHER_IMAGE, when set, replace the images).
ModuleFile StandaloneMmDriverModule();
ModuleFile StandaloneMmDispatcherModule();

// Which SMI function dispatcher a boot offers the driver: the package's
// module (the default), or the host's fake, for tests that need what a real
// dispatcher cannot show (every Register call, forced refusals). With the
// fake, the dispatcher module stays out of the firmware volume.
enum class DispatcherKind { kModule, kHostFake };

struct BootReport {
  // false: the driver's depex never held, so the SMM core never loaded it;
  // status is then EFI_NOT_STARTED and nothing of the driver ran.
  bool started = false;
  std::vector<std::string> missing;           // then: the protocols its depex waits for, by name
  EFI_STATUS status = EFI_SUCCESS;            // the driver's entry point's, when started
  EFI_STATUS dispatcherStatus = EFI_SUCCESS;  // the dispatcher module's entry point's, when it ran
  std::vector<UINTN> registered;              // function numbers the dispatcher holds, in order
  VariableTraffic traffic;                    // variable calls made during the boot
};

struct SmiReport {
  bool registered = false;  // false: nothing was registered for the number, and status and result stay at zero
  EFI_STATUS status = EFI_SUCCESS;
  UINT32 result = 0;
  VariableTraffic traffic;  // variable calls made during the SMI
};

// The dispatcher image the build produced, or $TESSALORAN_DISPATCHER_IMAGE
// when set.
std::filesystem::path DefaultDispatcherImagePath();

// The registers of a CPU that raises an SMI function call for `function`
// with the two words, by the dispatcher's register convention.
CpuRegisters SmiFunctionCallRegisters(UINTN function, UINT32 argument, UINT32 result);

// Where a communication buffer lies: the communication region (from
// EDKII_PI_SMM_COMMUNICATION_REGION_TABLE), or pool of a memory type.
enum class CommunicationMemory { kRegion, kRuntimeServicesData, kBootServicesData };

struct CommunicationReport {
  EFI_STATUS status = EFI_SUCCESS;        // what Communicate returned
  bool answered = false;                  // the dispatcher wrote its answer into the buffer
  EFI_STATUS returnStatus = EFI_SUCCESS;  // then: the call's status (ReturnStatus)
  UINT32 result = 0;                      // then: the Result word
  VariableTraffic traffic;                // variable calls made during the SMI
};

// The order in which the platform's firmware volume holds the two modules:
// as the package's FDF fragment lists them (the dispatcher first), or the
// driver first, as a platform's own FDF may. The SMM core dispatches by
// depex either way; the order only decides among modules whose depex holds
// in the same pass.
enum class FirmwareVolumeOrder { kDispatcherFirst, kDriverFirst };

class SimulatedPlatform {
 public:
  // The software SMI value of the dispatcher image the build produced.
  static constexpr UINT8 kSmiFunctionSwSmiValue = 0xE6;

  // Throws std::runtime_error when an image or .inf cannot be read.
  explicit SimulatedPlatform(const ModuleFile& driver = DriverModule(),
                             const ModuleFile& dispatcher = DispatcherModule(),
                             FirmwareVolumeOrder order = FirmwareVolumeOrder::kDispatcherFirst);
  explicit SimulatedPlatform(const std::filesystem::path& image);

  // A platform reset and the SMM driver dispatch. kIgnored starts the driver
  // whatever its depex says, as a platform that loads it without that depex
  // would: its entry point's own checks are then all that stands between it
  // and a missing protocol.
  enum class DriverDepex { kHonoured, kIgnored };
  BootReport Boot(DriverDepex depex = DriverDepex::kHonoured);

  // A platform reset with no boot after it: nothing is loaded or
  // registered, and no image runs.
  void Reset();

  // The OS loader's ExitBootServices: the variable service answers as at OS
  // runtime until the next boot.
  void ExitBootServices() { store_.ExitBootServices(); }

  // An SMI function call raised by the calling CPU (the BSP unless set)
  // through the APM control port, answered by whichever dispatcher booted.
  SmiReport Smi(UINTN functionNumber, UINT32 argument = 0, UINT32 result = 0);

  // Software on `cpu` loads RAX..RDX, writes AL to the APM control port and
  // reads the registers back after the SMI. The hook through which other
  // images on the platform (a UEFI application) raise software SMIs.
  CpuRegisters RaiseSoftwareSmi(size_t cpu, const CpuRegisters& registers);

  // Software on `cpu` loads RAX..RDX and writes no port: what code without
  // I/O privilege can do. The registers stay until an SMI answers them.
  void LoadRegisters(size_t cpu, const CpuRegisters& registers) { cpus_.Registers(cpu) = registers; }

  // An SMI from a source other than a CPU's write to the APM control port:
  // the chipset sets the source's status bit, where it has one, and every
  // CPU enters SMM with what its registers hold.
  void RaiseSmiFrom(SmiSource source);

  // SMIs the platform has entered since it was put together, those that SMM
  // code raised (a write to the APM control port from SMM) included.
  unsigned long SmiCount() const { return smiCount_; }

  // EFI_MM_COMMUNICATION2_PROTOCOL.Communicate, from the calling CPU.
  EFI_STATUS Communicate(void* buffer, UINTN* commSize);

  // An SMI function call through a communication buffer in `memory`, as a
  // UEFI caller makes it.
  CommunicationReport CommunicationCall(UINTN functionNumber, UINT32 argument, UINT32 result,
                                        CommunicationMemory memory = CommunicationMemory::kRegion);

  // The driver's service state while it runs; its load-time values (all
  // zero) when it is not running (not started, or unloaded after a failed
  // entry point).
  ServiceState State() const;

  // Another module for every boot; returns its index for Core().Module().
  size_t AddModule(ModuleFile module) { return core_.AddModule(std::move(module)); }

  // What the next boot offers the driver; both are present by default.
  void SetDispatcherPresent(bool present) { dispatcherPresent_ = present; }
  void SetVariableServicePresent(bool present) { variableServicePresent_ = present; }
  // Whether the variable service produces EDKII_SMM_VAR_CHECK_PROTOCOL
  // beside it, as upstream's does (the default); a platform with another
  // variable driver may offer none.
  void SetVarCheckPresent(bool present) { varCheckPresent_ = present; }
  // Whether the firmware volume holds the platform's security status lock
  // module (SecurityStatusLockModule), which makes an existing
  // "OrvaneSecurityStatus" read-only outside SMM; absent by default. Its
  // status read counts in the boot's traffic.
  void SetSecurityStatusLockPresent(bool present);

  // Platform options, in force from the next boot: the dispatcher that
  // loads, whether the board has a software SMI dispatcher
  // (EFI_SMM_SW_DISPATCH2_PROTOCOL; OVMF has none; its chipset records
  // APM writes in SMI_STS, which that dispatcher reads), and the number of
  // CPUs.
  void SetDispatcherKind(DispatcherKind kind) { dispatcherKind_ = kind; }
  // The MM core that boots, and with it the flavour of the two modules.
  void SetMmCore(MmCoreKind kind) { mmCore_ = kind; }
  MmCoreKind MmCore() const { return mmCore_; }
  void SetSoftwareSmiDispatchPresent(bool present) { swDispatchPresent_ = present; }
  void SetCpuCount(size_t cpuCount);
  // What the chipset and processors record about an SMI's source, in force
  // at once: its bit in SMI_STS (APM_STS for a write to the APM control
  // port; QEMU's Q35 records none, the default), and the save state's I/O
  // record of the CPU whose OUT raised it (QEMU keeps none, the default).
  void SetSmiSourcesRecorded(bool recorded) { smiStatus_.SetSourcesRecorded(recorded); }
  void SetIoRecordsSaved(bool saved) { cpus_.SetIoRecordsSaved(saved); }
  // Whether a boot ends with SMM ready-to-lock, as every upstream boot does
  // (the default). Without it, the SMM side stays open after the boot, as
  // for a module that loaded before the lock, until SignalSmmReadyToLock().
  void SetSmmReadyToLockAtBoot(bool signalled) { smmReadyToLockAtBoot_ = signalled; }
  void SignalSmmReadyToLock() { core_.SignalReadyToLock(); }
  // The CPU that Smi() and Communicate() run on; throws std::out_of_range
  // for a CPU the platform does not have.
  void SetCallingCpu(size_t cpu);
  size_t CallingCpu() const { return callingCpu_; }

  // The driver's two variables, as other platform components write them;
  // both throw std::invalid_argument for a variable upstream's store could
  // never hold (no data, attributes 0, the append bit).
  void SetSecurityStatus(std::optional<std::vector<uint8_t>> bytes);
  void SetRecord(std::optional<std::vector<uint8_t>> bytes, UINT32 attributes = kDefaultVariableAttributes);
  std::optional<Variable> Record() const;

  // The two variables as the operating system writes them at runtime (or a
  // UEFI application before ExitBootServices): SetVariable through the
  // runtime services, an untrusted writer, every rule of the variable
  // service in force. No bytes deletes, as efivarfs does on unlink
  // (attributes 0, no data). The variable service's status.
  enum class ServiceVariable { kSecurityStatus, kRecord };
  EFI_STATUS RuntimeSetVariable(ServiceVariable which, const std::optional<std::vector<uint8_t>>& bytes,
                                UINT32 attributes = kDefaultVariableAttributes);
  // The same for a store that holds what upstream's never could (no data,
  // attributes 0), as a damaged flash part might present it: for tests of
  // the driver's defences.
  void LayDownDamagedSecurityStatus(std::vector<uint8_t> bytes, UINT32 attributes = kDefaultVariableAttributes);
  void LayDownDamagedRecord(std::vector<uint8_t> bytes, UINT32 attributes = kDefaultVariableAttributes);

  SmmCore& Core() { return core_; }
  VariableService& Store() { return store_; }
  const VariableService& Store() const { return store_; }
  // The host's fake dispatcher (DispatcherKind::kHostFake).
  HostSmiFunctionDispatcher& Dispatcher() { return dispatcher_; }

  // The driver's and the dispatcher's module records, and their images
  // while they run (Image() and DispatcherImage() throw std::logic_error
  // when they do not).
  const SmmModule& Driver() const { return core_.Module(DriverIndex()); }
  const SmmModule& DispatcherModuleRecord() const { return core_.Module(DispatcherIndex()); }
  DriverImage& Image() const;
  DriverImage& DispatcherImage() const;
  SmmCpuService& Cpus() { return cpus_; }
  ApmControlPort& Apm() { return apm_; }
  SmiStatusRegister& SmiStatus() { return smiStatus_; }
  UefiMemoryMap& Memory() { return memory_; }
  MmCommunication& Communication() { return communication_; }
  SmmSwDispatch& SwDispatch() { return swDispatch_; }

  // The function numbers the dispatcher that booted holds, in order.
  std::vector<UINTN> RegisteredFunctions() const;

  // What the dispatcher module reported through DebugLib since its image
  // was laid down for the last boot, one "LEVEL: text" line each; empty
  // when it is not running.
  std::vector<std::string> DispatcherDebugLog() const;

 private:
  // Whether the dispatcher module's table holds a function number.
  bool ModuleTableHolds(UINTN functionNumber) const;
  // Where the running dispatcher image keeps its table, into moduleTable_.
  [[gnu::noinline]] void LookUpModuleTable(const DriverImage& image) const;
  // The chipset raises an SMI: every CPU enters SMM now, or, while an SMI
  // runs, once it has ended. `ioWriter` is the CPU whose OUT to the APM
  // control port raised it.
  void RaiseSmi(std::optional<size_t> ioWriter);
  // The chipset's part of a write to the APM control port: the APM status,
  // where it records one, and the SMI, for a CPU's write and for SMM
  // code's, whose SMI is latched for after the current one.
  static void RaiseApmSmi(void* platform, size_t cpu);
  static void EFIAPI RaiseApmSmiFromSmm(void* platform);
  void EnterSmm();
  // The modules of the flavour that boots.
  size_t DriverIndex() const { return mmCore_ == MmCoreKind::kStandalone ? standaloneDriverIndex_ : driverIndex_; }
  size_t DispatcherIndex() const {
    return mmCore_ == MmCoreKind::kStandalone ? standaloneDispatcherIndex_ : dispatcherIndex_;
  }

  SmmCore core_;
  SmmCpuService cpus_;
  ApmControlPort apm_;
  SmiStatusRegister smiStatus_;
  UefiMemoryMap memory_;
  MmCommunication communication_;
  SmmSwDispatch swDispatch_;
  VariableService store_;
  HostSmiFunctionDispatcher dispatcher_;
  size_t driverIndex_ = 0;
  size_t dispatcherIndex_ = 0;
  size_t standaloneDriverIndex_ = 0;
  size_t standaloneDispatcherIndex_ = 0;
  MmCoreKind mmCore_ = MmCoreKind::kTraditional;
  bool dispatcherPresent_ = true;
  bool variableServicePresent_ = true;
  bool varCheckPresent_ = true;
  std::optional<size_t> statusLockIndex_;
  bool swDispatchPresent_ = false;
  bool smmReadyToLockAtBoot_ = true;
  DispatcherKind dispatcherKind_ = DispatcherKind::kModule;
  size_t callingCpu_ = SmmCpuService::kBsp;
  bool inSmm_ = false;
  bool smiLatched_ = false;
  unsigned long smiCount_ = 0;
  // Where the running dispatcher module keeps its function table, looked
  // up on the first SMI after a boot rather than on every one.
  struct ModuleTableAddress {
    const DriverImage* image = nullptr;
    const UINTN* rows = nullptr;
    const UINTN* count = nullptr;
  };
  mutable ModuleTableAddress moduleTable_;
  // Where the running driver keeps the service state, looked up once a boot
  // as well: a soak reads the state after every call.
  struct StateAddress {
    const DriverImage* image = nullptr;
    const BOOLEAN* enabled = nullptr;
    const UINT8* lock = nullptr;
    const UINT8* secondary = nullptr;
    const UINT8* key = nullptr;
  };
  mutable StateAddress stateAddress_;
};

}  // namespace tessaloran
