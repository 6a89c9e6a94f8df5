/*
 * Fans one root SMI handler out to child handlers chosen by the byte in the APM control port.
 * Install has to come before the first SMI, since it sets both the global that the root handler
 * goes through and the core whose CPU count DispatchChild may read. Clients add and remove
 * children through the published protocol, whose thunks find the object behind the interface
 * pointer. On an SMI, DispatchChild tests and clears the status bit, looks the child up and calls
 * it with a context built from the port.
 */
#include "SmmSwDispatch.h"

#include <algorithm>

#include "ApmControlPort.h"
#include "SmiStatusRegister.h"
#include "SmmCore.h"

namespace tessaloran {
namespace {

SmmSwDispatch* gInstalledDispatch = nullptr;

}  // namespace

SmmSwDispatch::SmmSwDispatch(const ApmControlPort& apm, SmiStatusRegister& status) : apm_(apm), status_(status) {
  instance_.protocol.Register = &RegisterThunk;
  instance_.protocol.UnRegister = &UnRegisterThunk;
  instance_.protocol.MaximumSwiValue = kMaximumSwiValue;
  instance_.owner = this;
}

void SmmSwDispatch::Install(SmmCore& core) {
  gInstalledDispatch = this;
  core_ = &core;
  core.InstallSmmProtocol(kSmmSwDispatch2ProtocolGuid, &instance_.protocol);
  EFI_HANDLE handle = nullptr;
  // A null handler type makes this a root handler, not tied to a GUID. The returned handle is
  // dropped, so nothing here undoes the registration.
  core.Smst()->SmiHandlerRegister(&RootHandler, nullptr, &handle);
}

// As PI describes Register: one child per value, values up to
// MaximumSwiValue; a value already in use or out of range is refused.
EFI_STATUS SmmSwDispatch::Register(EFI_SMM_HANDLER_ENTRY_POINT2 function, EFI_SMM_SW_REGISTER_CONTEXT* registerContext,
                                   EFI_HANDLE* dispatchHandle) {
  if (function == nullptr || registerContext == nullptr || dispatchHandle == nullptr) return EFI_INVALID_PARAMETER;
  UINTN value = registerContext->SwSmiInputValue;
  // The bound is inclusive: 0xFF is accepted and 0x100 refused. The test for a value in use has to
  // precede operator[] below, which would hand back the existing child to be overwritten.
  if (value > kMaximumSwiValue || children_.count(value) > 0) return EFI_INVALID_PARAMETER;
  // A map node keeps its address while other values come and go, so this address serves as the
  // handle until the entry is erased.
  Child& child = children_[value];
  child.function = function;
  child.registerContext = *registerContext;
  *dispatchHandle = &child;
  return EFI_SUCCESS;
}

EFI_STATUS SmmSwDispatch::UnRegister(const void* dispatchHandle) {
  // The handle is compared by address and never dereferenced, so a null or foreign pointer simply
  // matches no child.
  auto found = std::find_if(children_.begin(), children_.end(),
                            [&](const auto& entry) { return &entry.second == dispatchHandle; });
  if (found == children_.end()) return EFI_INVALID_PARAMETER;
  children_.erase(found);
  return EFI_SUCCESS;
}

EFI_STATUS SmmSwDispatch::DispatchChild() {
  if ((status_.Value() & SmiStatusRegister::kApmStatus) == 0) return EFI_WARN_INTERRUPT_SOURCE_QUIESCED;
  // Cleared before the lookup, so a value without a child does not leave the bit set.
  status_.Clear(SmiStatusRegister::kApmStatus);
  auto found = children_.find(apm_.Control());
  if (found == children_.end()) return EFI_WARN_INTERRUPT_SOURCE_QUIESCED;
  EFI_SMM_SW_CONTEXT swContext{};
  swContext.SwSmiCpuIndex = apm_.RaisingCpu();
  swContext.CommandPort = apm_.Control();
  swContext.DataPort = apm_.Status();
  UINTN size = sizeof swContext;
  switch (contextFault_) {
    case ContextFault::kNone:
      break;
    case ContextFault::kNoContext:
      found->second.function(&found->second, &found->second.registerContext, nullptr, &size);
      return EFI_SUCCESS;
    case ContextFault::kCpuIndexOutOfRange:
      // CPU indexes end at NumberOfCpus - 1: with 4 CPUs the child is told 4, the first index past
      // the end.
      swContext.SwSmiCpuIndex = core_->Smst()->NumberOfCpus;
      break;
  }
  // The child's own status is dropped. `found` must not be used after this call, because the child
  // may unregister itself and erase the entry.
  found->second.function(&found->second, &found->second.registerContext, &swContext, &size);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SmmSwDispatch::RegisterThunk(const EFI_SMM_SW_DISPATCH2_PROTOCOL* self,
                                               EFI_SMM_HANDLER_ENTRY_POINT2 function,
                                               EFI_SMM_SW_REGISTER_CONTEXT* registerContext,
                                               EFI_HANDLE* dispatchHandle) {
  if (self == nullptr) return EFI_INVALID_PARAMETER;
  // Needs the very pointer that Install published: a copy of the protocol structure would have no
  // owner behind it.
  return reinterpret_cast<const Instance*>(self)->owner->Register(function, registerContext, dispatchHandle);
}

EFI_STATUS EFIAPI SmmSwDispatch::UnRegisterThunk(const EFI_SMM_SW_DISPATCH2_PROTOCOL* self, EFI_HANDLE dispatchHandle) {
  if (self == nullptr) return EFI_INVALID_PARAMETER;
  return reinterpret_cast<const Instance*>(self)->owner->UnRegister(dispatchHandle);
}

EFI_STATUS EFIAPI SmmSwDispatch::RootHandler(EFI_HANDLE, const VOID*, VOID*, UINTN*) {
  return gInstalledDispatch->DispatchChild();
}

}  // namespace tessaloran
