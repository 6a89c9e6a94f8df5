/*
 * Keeps one handler for each SMI function number and calls it when that number is raised. Modules
 * reach it through the protocol that Publish installs: the thunk recovers the dispatcher from the
 * interface pointer and passes the call to Register. Raise later searches what Register stored and
 * hands back the handler's status and result.
 */
#include "HostSmiFunctionDispatcher.h"

#include <algorithm>
#include <stdexcept>

#include "SmmCore.h"

namespace tessaloran {

HostSmiFunctionDispatcher::HostSmiFunctionDispatcher() {
  instance_.protocol.Register = &RegisterThunk;
  instance_.owner = this;
}

void HostSmiFunctionDispatcher::Reset() {
  // Refusals set with RefuseRegistration are kept, so they still apply to registrations made after
  // the reset.
  registrations_.clear();
  registerCalls_.clear();
}

void HostSmiFunctionDispatcher::Publish(SmmCore& core) {
  core.InstallSmmProtocol(kSmiFunctionDispatchProtocolGuid, Protocol());
}

EFI_STATUS EFIAPI HostSmiFunctionDispatcher::RegisterThunk(SMI_FUNCTION_DISPATCH_PROTOCOL* self, UINTN functionNumber,
                                                           SMI_FUNCTION_HANDLER handler) {
  if (self == nullptr) return EFI_INVALID_PARAMETER;
  // `self` must be the pointer Protocol() hands out; a copy of the structure would have no owner
  // field behind it.
  return reinterpret_cast<Instance*>(self)->owner->Register(functionNumber, handler);
}

EFI_STATUS HostSmiFunctionDispatcher::Register(UINTN functionNumber, SMI_FUNCTION_HANDLER handler) {
  // Recorded ahead of the checks, because each of them returns early.
  registerCalls_.push_back(functionNumber);
  if (handler == nullptr) return EFI_INVALID_PARAMETER;
  if (refused_.count(functionNumber) > 0) return EFI_OUT_OF_RESOURCES;
  auto sameNumber = [functionNumber](const SmiRegistration& held) { return held.functionNumber == functionNumber; };
  // One handler per number lets Raise stop at the first match.
  if (std::any_of(registrations_.begin(), registrations_.end(), sameNumber)) return EFI_ALREADY_STARTED;
  registrations_.push_back({functionNumber, handler});
  return EFI_SUCCESS;
}

std::optional<SmiAnswer> HostSmiFunctionDispatcher::Raise(UINTN functionNumber, UINT32 argument, UINT32 result) {
  if (inHandler_) throw std::logic_error("an SMI was raised while a handler was running");
  for (const SmiRegistration& registration : registrations_) {
    if (registration.functionNumber != functionNumber) continue;
    // The block stands for the communication buffer that the caller's words
    // travel in; the handler may use it for the length of the call only.
    SMI_FUNCTION_PARAMETERS block{result, argument};
    inHandler_ = true;
    EFI_STATUS status = registration.handler(&block);
    inHandler_ = false;
    return SmiAnswer{status, block.Result};
  }
  return std::nullopt;
}

}  // namespace tessaloran
