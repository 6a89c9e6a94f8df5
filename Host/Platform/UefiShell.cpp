/*
 * Runs UEFI applications against a system table whose services the simulated platform answers. The
 * constructor fills the tables once with pointers into this object and the platform, so the
 * platform has to outlive the shell. Run loads or reloads the image, lays out its arguments and
 * calls the entry point while a guard names this shell as the running one, then returns the
 * narrowed console text. The boot service thunks find their shell through that guard; the console
 * thunk gets its string from the protocol pointer instead.
 */
#include "UefiShell.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "InstalledFiles.h"
#include "SimulatedPlatform.h"

namespace tessaloran {

namespace {
// The boot services have no This: the shell that is running an application
// answers them. One application runs at a time, as in the shell.
UefiShell* gRunningShell = nullptr;

// Names the running shell for one scope and clears it on the way out, also when an exception
// leaves the scope.
class RunningShell {
 public:
  explicit RunningShell(UefiShell& shell) {
    // Throwing before the assignment matters: the destructor of a half-built guard does not run,
    // so the outer application keeps its shell.
    if (gRunningShell != nullptr) throw std::logic_error("an application is already running");
    gRunningShell = &shell;
  }
  ~RunningShell() { gRunningShell = nullptr; }
  RunningShell(const RunningShell&) = delete;
  RunningShell& operator=(const RunningShell&) = delete;
};

// Drops carriage returns, keeps ASCII and writes one '?' for each other UTF-16 unit, so a
// surrogate pair becomes two.
std::string Narrow(const std::u16string& text) {
  std::string narrow;
  for (char16_t c : text) {
    if (c == u'\r') continue;
    narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  return narrow;
}
}  // namespace

std::filesystem::path DefaultToolImagePath() {
  // A variable that is set but empty counts as unset.
  if (const char* path = std::getenv("TESSALORAN_TOOL_IMAGE"); path != nullptr && *path != 0) return path;
  return InstalledImage(TESSALORAN_DEFAULT_TOOL_IMAGE);
}

UefiShell::UefiShell(SimulatedPlatform& platform)
    : platform_(platform),
      processors_([&platform] { return platform.Cpus().CpuCount(); },
                  [&platform](size_t processor, UINT16 port, HOST_PROCESSOR_REGISTERS& registers) {
                    // A write to another port does nothing and leaves the processor's registers as
                    // they were.
                    if (port != ApmControlPort::kControlPort) return;
                    CpuRegisters held{registers.Rax, registers.Rbx, registers.Rcx, registers.Rdx};
                    // The registers travel both ways: the SMI gets what the processor held, and
                    // what comes back replaces it, which is how an answer in a register reaches
                    // the application.
                    CpuRegisters after = platform.RaiseSoftwareSmi(processor, held);
                    registers = {after.rax, after.rbx, after.rcx, after.rdx};
                  }) {
  conOut_.protocol.OutputString = OutputStringThunk;
  // Both consoles share one thunk, and this pointer is what keeps output and errors apart.
  conOut_.text = &output_;
  stdErr_.protocol.OutputString = OutputStringThunk;
  stdErr_.text = &errors_;

  bootServices_.HandleProtocol = HandleProtocolThunk;
  bootServices_.LocateProtocol = LocateProtocolThunk;
  bootServices_.AllocatePool = AllocatePoolThunk;
  bootServices_.FreePool = FreePoolThunk;

  // The runtime variable services reach the same store as the SMM variable
  // service, as the variable driver's two halves do, but as an untrusted
  // writer: VarCheckLib's read-only properties hold against the shell.
  EFI_SMM_VARIABLE_PROTOCOL* runtime = platform.Store().RuntimeServices();
  // The SMM protocol's functions have the runtime services' signatures, so the pointers go across
  // without thunks.
  runtimeServices_.GetVariable = runtime->SmmGetVariable;
  runtimeServices_.GetNextVariableName = runtime->SmmGetNextVariableName;
  runtimeServices_.SetVariable = runtime->SmmSetVariable;
  runtimeServices_.QueryVariableInfo = runtime->SmmQueryVariableInfo;

  configurationTable_.VendorGuid = kPiSmmCommunicationRegionTableGuid;
  configurationTable_.VendorTable =
      const_cast<EDKII_PI_SMM_COMMUNICATION_REGION_TABLE*>(platform.Memory().CommunicationRegionTable());

  systemTable_.ConOut = &conOut_.protocol;
  systemTable_.StdErr = &stdErr_.protocol;
  systemTable_.BootServices = &bootServices_;
  systemTable_.RuntimeServices = &runtimeServices_;
  systemTable_.NumberOfTableEntries = 1;
  systemTable_.ConfigurationTable = &configurationTable_;
}

UefiShell::~UefiShell() = default;

// Usable only while a RunningShell guard is alive; outside the entry point call the pointer is
// null.
UefiShell& UefiShell::Owner() { return *gRunningShell; }

ApplicationRun UefiShell::Run(const std::filesystem::path& image, const std::vector<std::string>& arguments) {
  // The first use of a path creates an empty slot. Should loading throw, the slot stays empty and
  // the next run tries again.
  auto& loaded = images_[image];
  if (!loaded) {
    loaded = std::make_unique<DriverImage>(image);
  } else {
    loaded->Reload();
  }

  // Argv[0] is the application's path, as the shell passes it.
  std::vector<std::u16string> words;
  words.reserve(arguments.size() + 1);
  words.push_back(u"FS0:\\" + std::u16string(image.filename().u16string()));
  // Each byte becomes one UTF-16 unit, with no decoding, so arguments are expected to be ASCII.
  std::transform(arguments.begin(), arguments.end(), std::back_inserter(words),
                 [](const std::string& argument) { return std::u16string(argument.begin(), argument.end()); });
  // The extra entry is the null that ends the array, and Argc leaves it out: two arguments give
  // three words and four entries.
  std::vector<CHAR16*> argv(words.size() + 1, nullptr);
  // The entries point into the strings in `words`, which therefore must not change or go away
  // until the application returns.
  std::transform(words.begin(), words.end(), argv.begin(),
                 [](std::u16string& word) { return reinterpret_cast<CHAR16*>(word.data()); });
  parameters_.Argv = argv.data();
  parameters_.Argc = words.size();

  // The consoles hold pointers to these two strings, so they are emptied in place for each run.
  output_.clear();
  errors_.clear();
  ApplicationRun run;
  {
    RunningShell running(*this);
    run.status = loaded->EntryPoint()(&imageHandle_, &systemTable_);
  }
  run.output = Narrow(output_);
  run.errors = Narrow(errors_);
  return run;
}

EFI_STATUS EFIAPI UefiShell::OutputStringThunk(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* self, CHAR16* text) {
  // The cast needs the protocol to sit at the start of Console, and the caller to pass the pointer
  // it got from the system table. The text must end in a null character.
  std::u16string& sink = *reinterpret_cast<Console*>(self)->text;
  for (; *text != 0; ++text) sink.push_back(static_cast<char16_t>(*text));
  return EFI_SUCCESS;
}

// The boot services' signatures take non-const pointers.
// cppcheck-suppress constParameter
EFI_STATUS EFIAPI UefiShell::HandleProtocolThunk(EFI_HANDLE handle, EFI_GUID* protocol, VOID** interface) {
  UefiShell& shell = Owner();
  if (protocol == nullptr || interface == nullptr) return EFI_INVALID_PARAMETER;
  // The handle is only an identity: Run passes this address to the entry point, and no other
  // handle gets an interface.
  if (handle == &shell.imageHandle_ && *protocol == kShellParametersProtocolGuid) {
    *interface = &shell.parameters_;
    return EFI_SUCCESS;
  }
  *interface = nullptr;
  return EFI_UNSUPPORTED;
}

// cppcheck-suppress constParameter
EFI_STATUS EFIAPI UefiShell::LocateProtocolThunk(EFI_GUID* protocol, VOID*, VOID** interface) {
  UefiShell& shell = Owner();
  if (protocol == nullptr || interface == nullptr) return EFI_INVALID_PARAMETER;
  // The registration argument is ignored. An unknown GUID clears the caller's pointer as well as
  // failing.
  if (*protocol == kMmCommunication2ProtocolGuid) {
    *interface = shell.platform_.Communication().Protocol();
  } else if (*protocol == kMpServiceProtocolGuid) {
    *interface = shell.processors_.Protocol();
  } else if (*protocol == kHostProcessorProtocolGuid) {
    *interface = shell.processors_.Processor();
  } else {
    *interface = nullptr;
    return EFI_NOT_FOUND;
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UefiShell::AllocatePoolThunk(EFI_MEMORY_TYPE type, UINTN size, VOID** buffer) {
  if (buffer == nullptr) return EFI_INVALID_PARAMETER;
  *buffer = Owner().platform_.Memory().AllocatePool(type, size);
  // The memory map returns null for a size of zero, so such a request is reported as out of
  // resources.
  return *buffer == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

EFI_STATUS EFIAPI UefiShell::FreePoolThunk(VOID* buffer) {
  // A null pointer, an address that starts no allocation and the communication region are all
  // refused as an invalid parameter.
  return Owner().platform_.Memory().FreePool(buffer) ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
}

}  // namespace tessaloran
