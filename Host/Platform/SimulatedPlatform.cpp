/*
 * Assembles a simulated machine around the driver and dispatcher images and runs boots, SMIs and
 * communications on it. Construction registers traditional and Standalone MM modules; Boot()
 * resets the parts, installs what the drivers look for, dispatches them and ends with ready to
 * lock. Every SMI raised here passes through RaiseSmi(), which latches one raised inside SMM and
 * serves it afterwards. Driver state and the module's function table are read directly from the
 * running images, through addresses cached per image and dropped at each boot.
 */
#include "SimulatedPlatform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "InstalledFiles.h"

namespace tessaloran {
namespace {

// The dispatcher module's own table, as its globals hold it: rows of a
// function number and a handler, each one word wide.
static_assert(sizeof(SMI_FUNCTION_HANDLER) == sizeof(UINTN));
// Row n starts at word n * 2: for row 3, word 6 is the function number and word 7 the handler.
constexpr size_t kRowWords = 2;

// A view into the image's memory that owns nothing. The rows pointer is good only while the image
// is loaded, and the count is a copy taken at the time of reading.
struct ModuleFunctionTable {
  const UINTN* rows = nullptr;
  UINTN count = 0;
};

ModuleFunctionTable ReadModuleFunctionTable(const DriverImage& image) {
  return {static_cast<const UINTN*>(image.Symbol("mSmiFunctionTable")), image.Global<UINTN>("mSmiFunctionCount")};
}

}  // namespace

ModuleFile DriverModule(DriverLibraries libraries) {
  ModuleFile module;
  module.inf = InstalledModuleInf(TESSALORAN_DRIVER_INF);
  // MmServicesTableLib's [Depex]; UefiBootServicesTableLib has none, the
  // SMM MemoryAllocationLib needs the SMM access protocol and brings
  // SmmServicesTableLib's.
  module.libraryDepex = {"gEfiMmBaseProtocolGuid"};
  // Both choices share the INF; they differ in the image and in the dependencies its libraries
  // add, which have to match the libraries linked into that image.
  if (libraries == DriverLibraries::kAsBuilt) {
    module.image = DefaultDriverImagePath();
  } else {
    module.image = InstalledImage(TESSALORAN_MEMORY_ALLOCATION_IMAGE);
    module.libraryDepex.emplace_back("gEfiSmmBase2ProtocolGuid");
    module.libraryDepex.emplace_back("gEfiSmmAccess2ProtocolGuid");
  }
  return module;
}

namespace {

// A set, non-empty environment variable replaces the built image and its path is used as given. An
// empty value counts as unset.
std::filesystem::path ImagePath(const char* variable, const char* built) {
  if (const char* path = std::getenv(variable); path != nullptr && *path != 0) return path;
  return InstalledImage(built);
}

}  // namespace

// StandaloneMmDriverEntryPoint and StandaloneMmServicesTableLib have no
// [Depex].
ModuleFile StandaloneMmDriverModule() {
  ModuleFile module;
  module.image = ImagePath("TESSALORAN_STANDALONE_MM_IMAGE", TESSALORAN_STANDALONE_MM_IMAGE);
  module.inf = InstalledModuleInf(TESSALORAN_STANDALONE_MM_DRIVER_INF);
  return module;
}

ModuleFile StandaloneMmDispatcherModule() {
  ModuleFile module;
  module.image = ImagePath("TESSALORAN_STANDALONE_MM_DISPATCHER_IMAGE", TESSALORAN_STANDALONE_MM_DISPATCHER_IMAGE);
  module.inf = InstalledModuleInf(TESSALORAN_STANDALONE_MM_DISPATCHER_INF);
  return module;
}

std::filesystem::path DefaultDispatcherImagePath() {
  if (const char* path = std::getenv("TESSALORAN_DISPATCHER_IMAGE"); path != nullptr && *path != 0) return path;
  return InstalledImage(TESSALORAN_DEFAULT_DISPATCHER_IMAGE);
}

// The environment override in DefaultDispatcherImagePath() applies only to the command byte
// source; the other source takes its installed image regardless.
ModuleFile DispatcherModule(ApmSmiSource source) {
  ModuleFile module;
  module.image = source == ApmSmiSource::kCommandByte ? DefaultDispatcherImagePath()
                                                      : InstalledImage(TESSALORAN_ICH_DISPATCHER_IMAGE);
  module.inf = InstalledModuleInf(TESSALORAN_DISPATCHER_INF);
  // MmServicesTableLib's and SmmServicesTableLib's [Depex], and SmmMemLib's
  // with the SMM MemoryAllocationLib it links: the SMM access protocol.
  module.libraryDepex = {"gEfiMmBaseProtocolGuid", "gEfiSmmBase2ProtocolGuid", "gEfiSmmAccess2ProtocolGuid"};
  return module;
}

ModuleFile SecurityStatusLockModule() {
  ModuleFile module;
  module.image = InstalledImage(TESSALORAN_STATUS_LOCK_IMAGE);
  module.inf = InstalledModuleInf(TESSALORAN_STATUS_LOCK_INF);
  // SmmServicesTableLib's [Depex].
  module.libraryDepex = {"gEfiSmmBase2ProtocolGuid"};
  return module;
}

// Packs a function call into the registers the dispatcher reads: argument 5 and result 7 give RDX
// 0x0000000700000005. The result is widened to 64 bits before the shift, since shifting a 32-bit
// value by 32 is undefined.
CpuRegisters SmiFunctionCallRegisters(UINTN function, UINT32 argument, UINT32 result) {
  CpuRegisters registers;
  registers.rax = SimulatedPlatform::kSmiFunctionSwSmiValue;
  registers.rbx = SMI_FUNCTION_CALL_SIGNATURE;
  registers.rcx = function;
  registers.rdx = UINT64{result} << 32 | argument;
  return registers;
}

SimulatedPlatform::SimulatedPlatform(const ModuleFile& driver, const ModuleFile& dispatcher, FirmwareVolumeOrder order)
    : communication_(core_, memory_, apm_), swDispatch_(apm_, smiStatus_) {
  apm_.Attach(cpus_);
  smiStatus_.Attach(cpus_);
  // The trigger stores this object's address, so the platform must stay where it was constructed
  // for as long as the APM port can raise SMIs.
  apm_.SetSmiTrigger({&RaiseApmSmi, &RaiseApmSmiFromSmm, this});
  core_.InstallBootProtocol(kMmCommunication2ProtocolGuid, communication_.Protocol());
  // The order in which modules are added stands for their order in the firmware volume. Each
  // branch records the indices it gets, so the rest of the class finds a module the same way in
  // either order.
  if (order == FirmwareVolumeOrder::kDispatcherFirst) {
    dispatcherIndex_ = core_.AddModule(dispatcher);
    driverIndex_ = core_.AddModule(driver);
    standaloneDispatcherIndex_ = core_.AddModule(StandaloneMmDispatcherModule());
    standaloneDriverIndex_ = core_.AddModule(StandaloneMmDriverModule());
  } else {
    driverIndex_ = core_.AddModule(driver);
    dispatcherIndex_ = core_.AddModule(dispatcher);
    standaloneDriverIndex_ = core_.AddModule(StandaloneMmDriverModule());
    standaloneDispatcherIndex_ = core_.AddModule(StandaloneMmDispatcherModule());
  }
}

SimulatedPlatform::SimulatedPlatform(const std::filesystem::path& image)
    : SimulatedPlatform([&] {
        ModuleFile driver = DriverModule();
        driver.image = image;
        return driver;
      }()) {}

// The lock module is added the first time it is wanted and never removed; later calls only flip
// its present flag. Asking for its absence before that adds nothing.
void SimulatedPlatform::SetSecurityStatusLockPresent(bool present) {
  if (!statusLockIndex_) {
    if (!present) return;
    statusLockIndex_ = core_.AddModule(SecurityStatusLockModule());
  }
  core_.Module(*statusLockIndex_).present = present;
}

void SimulatedPlatform::SetCpuCount(size_t cpuCount) {
  cpus_.SetCpuCount(cpuCount);
  // Shrinking the platform can leave the calling CPU out of range: with CPU 3 calling, a count of
  // 2 moves the role to the BSP, while a count of 4 keeps it.
  if (callingCpu_ >= cpuCount) callingCpu_ = SmmCpuService::kBsp;
  communication_.SetCallingCpu(callingCpu_);
}

void SimulatedPlatform::SetCallingCpu(size_t cpu) {
  (void)cpus_.Registers(cpu);  // throws for a CPU the platform lacks
  // Reached only when the register lookup did not throw, so a bad index leaves the previous
  // calling CPU in place.
  callingCpu_ = cpu;
  communication_.SetCallingCpu(cpu);
}

// The host-side trigger of the APM port. The status is recorded before the SMI is raised, so that
// SMM code looking for the source finds it; a write from inside SMM is recorded too, although its
// SMI is only latched.
void SimulatedPlatform::RaiseApmSmi(void* platform, size_t cpu) {
  auto& raising = *static_cast<SimulatedPlatform*>(platform);
  raising.smiStatus_.RecordApmWrite();
  raising.RaiseSmi(cpu);
}

void EFIAPI SimulatedPlatform::RaiseApmSmiFromSmm(void* platform) {
  auto& raising = *static_cast<SimulatedPlatform*>(platform);
  raising.smiStatus_.RecordApmWrite();
  // Latched for after the current SMI, as RaiseSmi() would, without a call
  // into the host's convention.
  if (raising.inSmm_) {
    raising.smiLatched_ = true;
    return;
  }
  // Outside SMM the SMI is served at once, with no CPU named as the writer, because this trigger
  // is not told which one wrote.
  raising.RaiseSmi(std::nullopt);
}

void SimulatedPlatform::RaiseSmiFrom(SmiSource source) {
  smiStatus_.Record(source);
  RaiseSmi(std::nullopt);
}

// Runs one SMI and then any that were latched meanwhile. The latch is a single flag, so several
// SMIs raised during one SMI lead to just one more.
void SimulatedPlatform::RaiseSmi(std::optional<size_t> ioWriter) {
  if (inSmm_) {
    smiLatched_ = true;
    return;
  }
  // SMM code that raised an SMI in every SMI would never let the CPUs go.
  constexpr int kMostSmisInARow = 8;
  // Clears the flag on leaving the scope, also when SMM code throws; otherwise every later SMI
  // would be latched and none served.
  struct InSmm {
    bool& flag;
    explicit InSmm(bool& inSmm) : flag(inSmm) { flag = true; }
    ~InSmm() { flag = false; }
  };
  // The first pass is unconditional, and later passes need the latch. Passes 0 to 7 may run; if
  // the eighth still leaves an SMI latched, the next pass throws.
  for (int smi = 0; smi == 0 || smiLatched_; ++smi) {
    if (smi == kMostSmisInARow) throw std::logic_error("SMM code raises an SMI in every SMI");
    smiLatched_ = false;
    // Only the first SMI can belong to the CPU that wrote the port. A latched one has no recorded
    // writer, so it gets none.
    cpus_.RecordSmiIo(smi == 0 ? ioWriter : std::nullopt, ApmControlPort::kControlPort, apm_.Control());
    InSmm inSmm(inSmm_);
    ++smiCount_;
    EnterSmm();
  }
}

// The SMM core's entry, on every SMI: the SMM entry context, the buffer a
// communication posted, then every root handler.
void SimulatedPlatform::EnterSmm() {
  cpus_.EnterSmm(*core_.Smst());
  communication_.ServePostedBuffer();
  core_.Smst()->SmiManage(nullptr, nullptr, nullptr, nullptr);
}

void SimulatedPlatform::Reset() {
  // Only the non-volatile variables and the CPUs' registers survive a reset;
  // the MM core is the one chosen for it.
  store_.Reset();
  // The kind is chosen before the core resets, and the communication path is told the same kind,
  // so that both sides agree for the coming boot.
  core_.SetKind(mmCore_);
  communication_.SetStandaloneMm(mmCore_ == MmCoreKind::kStandalone);
  core_.Reset();
  apm_.Reset();
  smiStatus_.Reset();
  communication_.SetReadyToLock(false);
  dispatcher_.Reset();
  swDispatch_.Reset();
}

BootReport SimulatedPlatform::Boot(DriverDepex depex) {
  // The dispatcher module is in the firmware volume unless the host's fake
  // or no dispatcher at all stands in for it; set before the reset, which
  // discovers the modules anew.
  bool dispatcherModulePresent = dispatcherPresent_ && dispatcherKind_ == DispatcherKind::kModule;
  core_.Module(dispatcherIndex_).present = dispatcherModulePresent;
  core_.Module(standaloneDispatcherIndex_).present = dispatcherModulePresent;
  Reset();
  // An image loaded in this boot can land at the address of an earlier one. The caches compare
  // only image addresses, so keeping them could leave pointers into an unloaded image.
  moduleTable_ = {};
  stateAddress_ = {};

  // What the SMM core finds before it dispatches the drivers: the SMM CPU
  // driver, the variable service, and on a board that has one, the software
  // SMI dispatcher.
  cpus_.Install(core_);
  if (swDispatchPresent_) {
    smiStatus_.SetSourcesRecorded(true);
    swDispatch_.Install(core_);
  }
  if (dispatcherPresent_ && dispatcherKind_ == DispatcherKind::kHostFake) dispatcher_.Publish(core_);
  if (variableServicePresent_) {
    EFI_HANDLE handle = core_.InstallSmmProtocol(kSmmVariableProtocolGuid, store_.Protocol());
    // Upstream's variable driver installs its variable check protocol on
    // the same handle.
    if (varCheckPresent_) core_.SmmProtocols().Install(&handle, kSmmVarCheckProtocolGuid, store_.VarCheckProtocol());
  }

  // Taken after the platform's own installs, so the reported traffic covers the dispatch and the
  // signals that end the boot.
  VariableTraffic before = store_.Traffic();
  if (depex == DriverDepex::kIgnored) {
    core_.DispatchIgnoringDepexOf(DriverIndex());
  } else {
    core_.Dispatch();
  }
  // End of DXE, then SMM ready to lock: the variable driver's checks apply,
  // SMM is locked, and from here on the drivers run as SMIs do, with SMM
  // services only.
  store_.EndOfDxe();
  communication_.SetReadyToLock(true);
  if (smmReadyToLockAtBoot_) core_.SignalReadyToLock();
  core_.ArmCalloutTraps();

  BootReport report;
  const SmmModule& dispatcher = DispatcherModuleRecord();
  // Without this test a dispatcher that never started would appear to have returned a status from
  // its entry point.
  if (dispatcher.started) report.dispatcherStatus = dispatcher.entryStatus;
  const SmmModule& driver = Driver();
  report.started = driver.started;
  report.status = driver.started ? driver.entryStatus : EFI_NOT_STARTED;
  if (!driver.started) {
    SmmCore& core = core_;
    // Explains a driver that did not start by listing the protocols its depex still lacks. SMM
    // protocols count under either core, boot protocols only under the traditional one.
    for (const EFI_GUID& guid : DepexMissing(driver.depex, [&](const EFI_GUID& protocol) {
           return core.SmmProtocols().Locate(protocol) != nullptr ||
                  (core.Kind() == MmCoreKind::kTraditional && core.BootProtocolPresent(protocol));
         })) {
      report.missing.push_back(GuidDisplayName(driver.description, guid));
    }
  }
  report.traffic = store_.Traffic() - before;
  report.registered = RegisteredFunctions();
  return report;
}

std::vector<UINTN> SimulatedPlatform::RegisteredFunctions() const {
  // The fake holds no registration after a reset, and the module's table is
  // read only while its image runs.
  std::vector<UINTN> functions;
  if (dispatcherKind_ == DispatcherKind::kHostFake) {
    const std::vector<SmiRegistration>& registrations = dispatcher_.Registrations();
    std::transform(registrations.begin(), registrations.end(), std::back_inserter(functions),
                   [](const SmiRegistration& registration) { return registration.functionNumber; });
    return functions;
  }
  // An empty list also covers a dispatcher that did not start or is no longer running, where
  // reading the table would throw.
  if (!DispatcherModuleRecord().Running()) return functions;
  const ModuleFunctionTable table = ReadModuleFunctionTable(DispatcherImage());
  functions.reserve(table.count);
  for (UINTN index = 0; index < table.count; ++index) functions.push_back(table.rows[index * kRowWords]);
  return functions;
}

bool SimulatedPlatform::ModuleTableHolds(UINTN functionNumber) const {
  // Asked on every SMI: reads the table in place, without a list.
  const SmmModule& dispatcher = DispatcherModuleRecord();
  if (!dispatcher.Running()) return false;
  const DriverImage& image = *dispatcher.image;
  // The addresses are looked up again only when another image is running. The count is cached as a
  // pointer, not a value, so registrations made after the lookup are still seen.
  if (moduleTable_.image != &image) LookUpModuleTable(image);
  for (UINTN index = 0; index < *moduleTable_.count; ++index) {
    if (moduleTable_.rows[index * kRowWords] == functionNumber) return true;
  }
  return false;
}

void SimulatedPlatform::LookUpModuleTable(const DriverImage& image) const {
  moduleTable_ = {&image, static_cast<const UINTN*>(image.Symbol("mSmiFunctionTable")),
                  &image.Global<UINTN>("mSmiFunctionCount")};
}

std::vector<std::string> SimulatedPlatform::DispatcherDebugLog() const {
  std::vector<std::string> lines;
  if (!DispatcherModuleRecord().Running()) return lines;
  const DriverImage& image = DispatcherImage();
  const auto* log = static_cast<const char*>(image.Symbol("gHostDebugLog"));
  // The length comes from the image's own counter, so the log needs no terminating NUL.
  std::string text(log, image.Global<UINTN>("gHostDebugLogLength"));
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    // A last line without a newline is kept. The text "a\n\nb" gives "a", an empty line and "b",
    // while "a\n" gives only "a".
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

CpuRegisters SimulatedPlatform::RaiseSoftwareSmi(size_t cpu, const CpuRegisters& registers) {
  // A reference to the CPU's saved registers: the SMI changes them in place, so the value returned
  // after the port write holds the handler's answer. The low byte of RAX is what goes out to the
  // port.
  CpuRegisters& state = cpus_.Registers(cpu);
  state = registers;
  apm_.WriteControl(cpu, static_cast<UINT8>(registers.rax));
  return state;
}

EFI_STATUS SimulatedPlatform::Communicate(void* buffer, UINTN* commSize) {
  return communication_.Communicate(buffer, commSize);
}

// Builds a message in the chosen kind of memory, sends it and reads the reply from the same
// buffer. The header and the call are copied as bytes, so the call can follow directly at
// kHeaderSize whatever alignment that gives it.
CommunicationReport SimulatedPlatform::CommunicationCall(UINTN functionNumber, UINT32 argument, UINT32 result,
                                                         CommunicationMemory memory) {
  constexpr size_t kSize = MmCommunication::kHeaderSize + sizeof(SMI_FUNCTION_COMMUNICATE);
  void* buffer = memory == CommunicationMemory::kRegion ? memory_.CommunicationRegion()
                 : memory == CommunicationMemory::kRuntimeServicesData
                     ? memory_.AllocatePool(EfiRuntimeServicesData, kSize)
                     : memory_.AllocatePool(EfiBootServicesData, kSize);
  EFI_MM_COMMUNICATE_HEADER header{};
  header.HeaderGuid = kSmiFunctionCommunicationGuid;
  header.MessageLength = sizeof(SMI_FUNCTION_COMMUNICATE);
  SMI_FUNCTION_COMMUNICATE call{};
  call.FunctionNumber = functionNumber;
  call.Parameters.Argument = argument;
  call.Parameters.Result = result;
  auto* bytes = static_cast<uint8_t*>(buffer);
  std::memcpy(bytes, &header, MmCommunication::kHeaderSize);
  std::memcpy(bytes + MmCommunication::kHeaderSize, &call, sizeof call);

  VariableTraffic before = store_.Traffic();
  CommunicationReport report;
  UINTN size = kSize;
  report.status = communication_.Communicate(buffer, &size);
  report.traffic = store_.Traffic() - before;
  // Success alone is not enough: the size is also an output, and a changed size means the buffer
  // does not hold a full reply. The return status and result are then left at their defaults.
  report.answered = report.status == EFI_SUCCESS && size == kSize;
  if (report.answered) {
    std::memcpy(&call, bytes + MmCommunication::kHeaderSize, sizeof call);
    report.returnStatus = call.ReturnStatus;
    report.result = call.Parameters.Result;
  }
  // Freed only after the reply has been copied out. The communication region does not come from
  // the pool, so it must not go to FreePool().
  if (memory != CommunicationMemory::kRegion) memory_.FreePool(buffer);
  return report;
}

SmiReport SimulatedPlatform::Smi(UINTN functionNumber, UINT32 argument, UINT32 result) {
  VariableTraffic before = store_.Traffic();
  SmiReport report;
  if (dispatcherKind_ == DispatcherKind::kHostFake) {
    // The fake is called directly, without an SMI or any register traffic. No answer means the
    // function number is not registered.
    if (auto answer = dispatcher_.Raise(functionNumber, argument, result)) {
      report.registered = true;
      report.status = answer->status;
      report.result = answer->result;
    }
  } else {
    // Checked before the SMI, so the report reflects the table as the call found it. An
    // unregistered number still raises the SMI, but the registers it leaves are not reported as an
    // answer.
    report.registered = ModuleTableHolds(functionNumber);
    CpuRegisters after = RaiseSoftwareSmi(callingCpu_, SmiFunctionCallRegisters(functionNumber, argument, result));
    if (report.registered) {
      report.status = after.rbx;
      report.result = static_cast<UINT32>(after.rax);
    }
  }
  report.traffic = store_.Traffic() - before;
  return report;
}

DriverImage& SimulatedPlatform::Image() const {
  const SmmModule& driver = Driver();
  if (!driver.Running()) throw std::logic_error("the driver is not running");
  return *driver.image;
}

DriverImage& SimulatedPlatform::DispatcherImage() const {
  const SmmModule& dispatcher = DispatcherModuleRecord();
  if (!dispatcher.Running()) throw std::logic_error("the dispatcher module is not running");
  return *dispatcher.image;
}

// Reads the driver's globals where they lie in the image, so it sees their current values without
// running driver code. A driver that is not running yields the default state rather than an
// exception, unlike Image().
ServiceState SimulatedPlatform::State() const {
  ServiceState state;
  const SmmModule& driver = Driver();
  if (!driver.Running()) return state;
  const DriverImage& image = *driver.image;
  if (stateAddress_.image != &image) {
    stateAddress_ = {&image, &image.Global<BOOLEAN>("mServiceEnabled"), &image.Global<UINT8>("mLockSet"),
                     &image.Global<UINT8>("mSecondaryFlag"), static_cast<const UINT8*>(image.Symbol("mLockKey"))};
  }
  state.enabled = *stateAddress_.enabled != 0;
  state.lock = *stateAddress_.lock;
  state.secondary = *stateAddress_.secondary;
  const UINT8* key = stateAddress_.key;
  // Assembles the key with the lowest byte first, whatever the host's byte order: bytes 78 56 34
  // 12 give 0x12345678.
  state.key = uint32_t{key[0]} | uint32_t{key[1]} << 8 | uint32_t{key[2]} << 16 | uint32_t{key[3]} << 24;
  return state;
}

// No value removes the variable, whereas an empty vector is still passed on as data to store.
void SimulatedPlatform::SetSecurityStatus(std::optional<std::vector<uint8_t>> bytes) {
  if (bytes) {
    store_.Put(kSecurityStatusVariableName, kSecurityStatusVariableGuid, kDefaultVariableAttributes, std::move(*bytes));
  } else {
    store_.Erase(kSecurityStatusVariableName, kSecurityStatusVariableGuid);
  }
}

void SimulatedPlatform::SetRecord(std::optional<std::vector<uint8_t>> bytes, UINT32 attributes) {
  if (bytes) {
    store_.Put(kFpConfigVariableName, kFpConfigVariableGuid, attributes, std::move(*bytes));
  } else {
    store_.Erase(kFpConfigVariableName, kFpConfigVariableGuid);
  }
}

void SimulatedPlatform::LayDownDamagedSecurityStatus(std::vector<uint8_t> bytes, UINT32 attributes) {
  // Goes through PutUnchecked() rather than Put(), which lets a test place contents the regular
  // path might not accept.
  store_.PutUnchecked(kSecurityStatusVariableName, kSecurityStatusVariableGuid, attributes, std::move(bytes));
}

void SimulatedPlatform::LayDownDamagedRecord(std::vector<uint8_t> bytes, UINT32 attributes) {
  store_.PutUnchecked(kFpConfigVariableName, kFpConfigVariableGuid, attributes, std::move(bytes));
}

// Sends the request as an untrusted caller, unlike the setters above, which place the variable in
// the store directly. The returned status is the variable service's own verdict.
EFI_STATUS SimulatedPlatform::RuntimeSetVariable(ServiceVariable which,
                                                 const std::optional<std::vector<uint8_t>>& bytes, UINT32 attributes) {
  std::u16string_view view = which == ServiceVariable::kRecord ? kFpConfigVariableName : kSecurityStatusVariableName;
  // SetVariable() takes a bare character pointer with no length, and a string view does not
  // promise a terminator, so the name is copied into a string that has one.
  std::u16string name(view);
  const EFI_GUID& guid = which == ServiceVariable::kRecord ? kFpConfigVariableGuid : kSecurityStatusVariableGuid;
  if (!bytes)
    return store_.SetVariable(reinterpret_cast<const CHAR16*>(name.c_str()), &guid, 0, 0, nullptr,
                              RequestSource::kUntrusted);
  // Empty bytes differ from none: the size is 0 in both requests, but here the caller's attributes
  // are kept. The null pointer is explicit because data() of an empty vector may be non-null.
  return store_.SetVariable(reinterpret_cast<const CHAR16*>(name.c_str()), &guid, attributes, bytes->size(),
                            bytes->empty() ? nullptr : bytes->data(), RequestSource::kUntrusted);
}

std::optional<Variable> SimulatedPlatform::Record() const {
  return store_.Find(kFpConfigVariableName, kFpConfigVariableGuid);
}

}  // namespace tessaloran
