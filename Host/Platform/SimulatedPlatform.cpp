#include "SimulatedPlatform.h"

namespace tessaloran {

SimulatedPlatform::SimulatedPlatform(const std::filesystem::path& image)
    : image_(std::make_unique<DriverImage>(image)) {}

BootReport SimulatedPlatform::Boot() {
  // Only the non-volatile variables survive a reset.
  store_.Reset();
  core_.Reset();
  dispatcher_.Reset();
  if (dispatcherPresent_) dispatcher_.Publish(core_);
  if (variableServicePresent_) core_.InstallSmmProtocol(kSmmVariableProtocolGuid, store_.Protocol());
  image_->Reload();

  VariableTraffic before = store_.Traffic();
  BootReport report;
  report.status = core_.StartImage(*image_);
  // From here on the driver runs as SMIs do: SMM services only.
  core_.ArmCalloutTraps();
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

ServiceState SimulatedPlatform::State() const {
  ServiceState state;
  state.enabled = image_->Global<BOOLEAN>("mServiceEnabled") != 0;
  state.lock = image_->Global<UINT8>("mLockSet");
  state.secondary = image_->Global<UINT8>("mSecondaryFlag");
  const auto* key = static_cast<const UINT8*>(image_->Symbol("mLockKey"));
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
