// The simulated platform as a whole: SMM core, variable store and SMI
// dispatcher, with one Tessaloran SMI services image. Boot() is a platform
// reset followed by the load of the driver; ExitBootServices() hands the
// platform to an operating system; Smi() is software raising an SMI.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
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

struct BootReport {
  EFI_STATUS status = EFI_SUCCESS;
  std::vector<UINTN> registered;  // function numbers the dispatcher holds, in order
  VariableTraffic traffic;        // variable calls made during the boot
};

struct SmiReport {
  bool registered = false;  // false: nothing was registered for the number
  EFI_STATUS status = EFI_SUCCESS;
  UINT32 result = 0;
  VariableTraffic traffic;  // variable calls made during the SMI
};

class SimulatedPlatform {
 public:
  explicit SimulatedPlatform(const std::filesystem::path& image = DefaultDriverImagePath());

  BootReport Boot();
  // The OS loader's ExitBootServices: the variable service answers as at OS
  // runtime until the next boot.
  void ExitBootServices() { store_.ExitBootServices(); }
  SmiReport Smi(UINTN functionNumber, UINT32 argument = 0, UINT32 result = 0);
  ServiceState State() const;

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
  DriverImage& Image() { return *image_; }

 private:
  SmmCore core_;
  VariableStore store_;
  SmiDispatcher dispatcher_;
  std::unique_ptr<DriverImage> image_;
  bool dispatcherPresent_ = true;
  bool variableServicePresent_ = true;
};

}  // namespace tessaloran
