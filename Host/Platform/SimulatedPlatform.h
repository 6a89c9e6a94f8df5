// The simulated platform as a whole: SMM core, variable store and SMI
// dispatcher, with the Tessaloran SMI services module in its firmware
// volume. Boot() is a platform reset followed by the SMM driver dispatch;
// ExitBootServices() hands the platform to an operating system; Smi() is
// software raising an SMI.
//
// Adding a module to every boot: AddModule(ModuleFile{image, inf,
// libraryDepex}) once, after construction; each Boot() then dispatches it
// with the driver, in depex order, and Core().Module(index) tells whether it
// started and how its entry point ended.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DriverImage.h"
#include "EdkInterfaces.h"
#include "SmiDispatcher.h"
#include "SmmCore.h"
#include "VariableStore.h"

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
enum class LibraryFrame { kAsBuilt, kWithSmmMemoryAllocationLib };

// The driver module with the given frame ($TESSALORAN_IMAGE, when set,
// replaces the image of the as-built frame).
ModuleFile DriverModule(LibraryFrame frame = LibraryFrame::kAsBuilt);

struct BootReport {
  // false: the driver's depex never held, so the dispatcher never loaded
  // it; status is then EFI_NOT_STARTED and nothing of the driver ran.
  bool started = false;
  std::vector<std::string> missing;  // then: the protocols its depex waits for, by name
  EFI_STATUS status = EFI_SUCCESS;   // the entry point's, when started
  std::vector<UINTN> registered;     // function numbers the dispatcher holds, in order
  VariableTraffic traffic;           // variable calls made during the boot
};

struct SmiReport {
  bool registered = false;  // false: nothing was registered for the number
  EFI_STATUS status = EFI_SUCCESS;
  UINT32 result = 0;
  VariableTraffic traffic;  // variable calls made during the SMI
};

class SimulatedPlatform {
 public:
  // Throws std::runtime_error when the driver's image or .inf cannot be
  // read.
  explicit SimulatedPlatform(const ModuleFile& driver = DriverModule());
  explicit SimulatedPlatform(const std::filesystem::path& image);

  // A platform reset and the SMM driver dispatch. kIgnored
  // starts the driver whatever its depex says, as a platform that loads it
  // without that depex would: its entry point's own checks are then all
  // that stands between it and a missing protocol.
  enum class DriverDepex { kHonoured, kIgnored };
  BootReport Boot(DriverDepex depex = DriverDepex::kHonoured);
  // The OS loader's ExitBootServices: the variable service answers as at OS
  // runtime until the next boot.
  void ExitBootServices() { store_.ExitBootServices(); }
  SmiReport Smi(UINTN functionNumber, UINT32 argument = 0, UINT32 result = 0);

  // The driver's service state while it runs; its load-time values (all
  // zero) when it is not running (not started, or unloaded after a failed
  // entry point).
  ServiceState State() const;

  // Another module for every boot; returns its index for Core().Module().
  size_t AddModule(ModuleFile module) { return core_.AddModule(std::move(module)); }

  // What the next boot offers the driver; both are present by default.
  void SetDispatcherPresent(bool present) { dispatcherPresent_ = present; }
  void SetVariableServicePresent(bool present) { variableServicePresent_ = present; }

  // The driver's two variables, as other platform components write them;
  // both throw std::invalid_argument for a variable upstream's store could
  // never hold (no data, attributes 0, the append bit).
  void SetSecurityStatus(std::optional<std::vector<uint8_t>> bytes);
  void SetRecord(std::optional<std::vector<uint8_t>> bytes, UINT32 attributes = kDefaultVariableAttributes);
  std::optional<Variable> Record() const;
  // The same for a store that holds what upstream's never could (no data,
  // attributes 0), as a damaged flash part might present it: for tests of
  // the driver's defences.
  void LayDownDamagedSecurityStatus(std::vector<uint8_t> bytes, UINT32 attributes = kDefaultVariableAttributes);
  void LayDownDamagedRecord(std::vector<uint8_t> bytes, UINT32 attributes = kDefaultVariableAttributes);

  SmmCore& Core() { return core_; }
  VariableStore& Store() { return store_; }
  const VariableStore& Store() const { return store_; }
  SmiDispatcher& Dispatcher() { return dispatcher_; }

  // The driver's module record, and its image while it runs (throws
  // std::logic_error when it does not).
  const SmmModule& Driver() const { return core_.Module(driverIndex_); }
  DriverImage& Image() const;

 private:
  SmmCore core_;
  VariableStore store_;
  SmiDispatcher dispatcher_;
  size_t driverIndex_ = 0;
  bool dispatcherPresent_ = true;
  bool variableServicePresent_ = true;
};

}  // namespace tessaloran
