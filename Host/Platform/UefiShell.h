// The UEFI Shell of the simulated platform, as far as it starts applications:
// it loads the image afresh, installs EFI_SHELL_PARAMETERS_PROTOCOL with the
// command line on the image handle, calls the entry point with a system table
// of its own (console output and standard error captured; boot services with
// the protocols of the platform's DXE phase, pool memory from the platform's
// UEFI memory map and the PI SMM communication region table; runtime
// services over the platform's variable store), and hands back what the
// application printed and returned (the whole EFI_STATUS; the shell's
// %lasterror% keeps it without bit 63).
//
// Left out: the shell's own rewriting of the command line before it starts
// anything (aliases, environment variables, and an argument beginning with
// "-?", which upstream's shell turns into "help NAME" and answers from
// NAME.man without starting NAME). The application gets its arguments as
// typed; the simulator's `tool` command refuses a "-?" argument instead.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DriverImage.h"
#include "EdkInterfaces.h"
#include "MpServices.h"

extern "C" {
#include <Protocol/ShellParameters.h>
}

namespace tessaloran {

class SimulatedPlatform;

inline constexpr EFI_GUID kShellParametersProtocolGuid = EFI_SHELL_PARAMETERS_PROTOCOL_GUID;

// The tool image the build produced, or $TESSALORAN_TOOL_IMAGE when set.
std::filesystem::path DefaultToolImagePath();

struct ApplicationRun {
  EFI_STATUS status = EFI_SUCCESS;
  std::string output;  // gST->ConOut, carriage returns dropped
  std::string errors;  // gST->StdErr, likewise
};

class UefiShell {
 public:
  explicit UefiShell(SimulatedPlatform& platform);
  UefiShell(const UefiShell&) = delete;
  UefiShell& operator=(const UefiShell&) = delete;
  ~UefiShell();

  // Runs the application in `image` with `arguments` after its name, as the
  // shell runs "NAME ARGUMENTS". The image is loaded once and laid down anew
  // for every run. Throws std::runtime_error when the image cannot be loaded.
  ApplicationRun Run(const std::filesystem::path& image, const std::vector<std::string>& arguments);

  MpServices& Processors() { return processors_; }

 private:
  struct Console {
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL protocol;  // first: the interface pointer is the instance
    std::u16string* text;
  };

  static UefiShell& Owner();
  static EFI_STATUS EFIAPI OutputStringThunk(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* self, CHAR16* text);
  static EFI_STATUS EFIAPI HandleProtocolThunk(EFI_HANDLE handle, EFI_GUID* protocol, VOID** interface);
  static EFI_STATUS EFIAPI LocateProtocolThunk(EFI_GUID* protocol, VOID* registration, VOID** interface);
  static EFI_STATUS EFIAPI AllocatePoolThunk(EFI_MEMORY_TYPE type, UINTN size, VOID** buffer);
  static EFI_STATUS EFIAPI FreePoolThunk(VOID* buffer);

  SimulatedPlatform& platform_;
  MpServices processors_;
  std::map<std::filesystem::path, std::unique_ptr<DriverImage>> images_;
  EFI_SYSTEM_TABLE systemTable_{};
  EFI_BOOT_SERVICES bootServices_{};
  EFI_RUNTIME_SERVICES runtimeServices_{};
  EFI_CONFIGURATION_TABLE configurationTable_{};
  Console conOut_{};
  Console stdErr_{};
  std::u16string output_;
  std::u16string errors_;
  EFI_SHELL_PARAMETERS_PROTOCOL parameters_{};
  int imageHandle_ = 0;  // its address is the application's image handle
};

}  // namespace tessaloran
