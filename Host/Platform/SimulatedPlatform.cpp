#include "SimulatedPlatform.h"

#include <cstdlib>
#include <stdexcept>

namespace tessaloran {

ModuleFile DriverModule(LibraryFrame frame) {
  ModuleFile module;
  module.inf = TESSALORAN_DRIVER_INF;
  // SmmServicesTableLib's [Depex]; UefiBootServicesTableLib has none, the
  // SMM MemoryAllocationLib needs the SMM access protocol.
  module.libraryDepex = {"gEfiSmmBase2ProtocolGuid"};
  if (frame == LibraryFrame::kAsBuilt) {
    module.image = DefaultDriverImagePath();
  } else {
    module.image = TESSALORAN_MEMORY_ALLOCATION_IMAGE;
    module.libraryDepex.emplace_back("gEfiSmmAccess2ProtocolGuid");
  }
  return module;
}

SimulatedPlatform::SimulatedPlatform(const ModuleFile& driver) { driverIndex_ = core_.AddModule(driver); }

SimulatedPlatform::SimulatedPlatform(const std::filesystem::path& image) {
  ModuleFile driver = DriverModule();
  driver.image = image;
  driverIndex_ = core_.AddModule(driver);
}

BootReport SimulatedPlatform::Boot(DriverDepex depex) {
  // Only the non-volatile variables survive a reset.
  store_.Reset();
  core_.Reset();
  dispatcher_.Reset();
  if (dispatcherPresent_) dispatcher_.Publish(core_);
  if (variableServicePresent_) core_.InstallSmmProtocol(kSmmVariableProtocolGuid, store_.Protocol());

  VariableTraffic before = store_.Traffic();
  if (depex == DriverDepex::kIgnored) {
    core_.DispatchIgnoringDepexOf(driverIndex_);
  } else {
    core_.Dispatch();
  }
  // From here on the drivers run as SMIs do: SMM services only.
  core_.ArmCalloutTraps();

  BootReport report;
  const SmmModule& driver = Driver();
  report.started = driver.started;
  report.status = driver.started ? driver.entryStatus : EFI_NOT_STARTED;
  if (!driver.started) {
    SmmCore& core = core_;
    for (const EFI_GUID& guid : DepexMissing(driver.depex, [&](const EFI_GUID& protocol) {
           return core.SmmProtocols().Locate(protocol) != nullptr || core.BootProtocolPresent(protocol);
         })) {
      report.missing.push_back(GuidDisplayName(driver.description, guid));
    }
  }
  report.traffic = store_.Traffic() - before;
  for (const SmiRegistration& registration : dispatcher_.Registrations()) {
    report.registered.push_back(registration.functionNumber);
  }
  return report;
}

SmiReport SimulatedPlatform::Smi(UINTN functionNumber, UINT32 argument, UINT32 result) {
  VariableTraffic before = store_.Traffic();
  SmiReport report;
  if (auto answer = dispatcher_.Raise(functionNumber, argument, result)) {
    report.registered = true;
    report.status = answer->status;
    report.result = answer->result;
  }
  report.traffic = store_.Traffic() - before;
  return report;
}

DriverImage& SimulatedPlatform::Image() const {
  const SmmModule& driver = Driver();
  if (!driver.Running()) throw std::logic_error("the driver is not running");
  return *driver.image;
}

ServiceState SimulatedPlatform::State() const {
  ServiceState state;
  const SmmModule& driver = Driver();
  if (!driver.Running()) return state;
  const DriverImage& image = *driver.image;
  state.enabled = image.Global<BOOLEAN>("mServiceEnabled") != 0;
  state.lock = image.Global<UINT8>("mLockSet");
  state.secondary = image.Global<UINT8>("mSecondaryFlag");
  const auto* key = static_cast<const UINT8*>(image.Symbol("mLockKey"));
  state.key = uint32_t{key[0]} | uint32_t{key[1]} << 8 | uint32_t{key[2]} << 16 | uint32_t{key[3]} << 24;
  return state;
}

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
  store_.PutUnchecked(kSecurityStatusVariableName, kSecurityStatusVariableGuid, attributes, std::move(bytes));
}

void SimulatedPlatform::LayDownDamagedRecord(std::vector<uint8_t> bytes, UINT32 attributes) {
  store_.PutUnchecked(kFpConfigVariableName, kFpConfigVariableGuid, attributes, std::move(bytes));
}

std::optional<Variable> SimulatedPlatform::Record() const {
  return store_.Find(kFpConfigVariableName, kFpConfigVariableGuid);
}

}  // namespace tessaloran
