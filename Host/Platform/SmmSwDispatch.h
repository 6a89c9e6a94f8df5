// The software SMI dispatcher of a board that has one, as a chipset's SMI
// dispatch driver serves EFI_SMM_SW_DISPATCH2_PROTOCOL: one child handler
// per software SMI value, called with the index of the CPU that raised the
// SMI. It runs as a root SMI handler of the core that dispatches an SMI
// only when the chipset's APM_STS shows a write to the APM control port,
// clears that bit, and picks the child by the port's byte. OVMF has none;
// the simulated platform offers it as an option.
#pragma once

#include <map>

#include "EdkInterfaces.h"

namespace tessaloran {

class ApmControlPort;
class SmiStatusRegister;
class SmmCore;

class SmmSwDispatch {
 public:
  static constexpr UINTN kMaximumSwiValue = 0xFF;

  SmmSwDispatch(const ApmControlPort& apm, SmiStatusRegister& status);
  SmmSwDispatch(const SmmSwDispatch&) = delete;
  SmmSwDispatch& operator=(const SmmSwDispatch&) = delete;

  // Publishes the protocol in the SMM protocol database and registers the
  // root handler, as the chipset's driver does when it loads.
  void Install(SmmCore& core);

  // A platform reset: no child is registered, and the context is sound.
  void Reset() {
    children_.clear();
    contextFault_ = ContextFault::kNone;
  }

  size_t ChildCount() const { return children_.size(); }

  // What a faulty chipset driver hands its children: no context, or a CPU
  // index past the CPUs there are. kNone: the context as it should be.
  enum class ContextFault { kNone, kNoContext, kCpuIndexOutOfRange };
  void SetContextFault(ContextFault fault) { contextFault_ = fault; }

 private:
  struct Instance {
    EFI_SMM_SW_DISPATCH2_PROTOCOL protocol;  // first: the interface pointer is the instance
    SmmSwDispatch* owner;
  };
  struct Child {
    EFI_SMM_HANDLER_ENTRY_POINT2 function = nullptr;
    EFI_SMM_SW_REGISTER_CONTEXT registerContext{};
  };

  static EFI_STATUS EFIAPI RegisterThunk(const EFI_SMM_SW_DISPATCH2_PROTOCOL* self,
                                         EFI_SMM_HANDLER_ENTRY_POINT2 function,
                                         EFI_SMM_SW_REGISTER_CONTEXT* registerContext, EFI_HANDLE* dispatchHandle);
  static EFI_STATUS EFIAPI UnRegisterThunk(const EFI_SMM_SW_DISPATCH2_PROTOCOL* self, EFI_HANDLE dispatchHandle);
  static EFI_STATUS EFIAPI RootHandler(EFI_HANDLE dispatchHandle, const VOID* context, VOID* commBuffer,
                                       UINTN* commBufferSize);

  EFI_STATUS Register(EFI_SMM_HANDLER_ENTRY_POINT2 function, EFI_SMM_SW_REGISTER_CONTEXT* registerContext,
                      EFI_HANDLE* dispatchHandle);
  EFI_STATUS UnRegister(const void* dispatchHandle);
  EFI_STATUS DispatchChild();

  const ApmControlPort& apm_;
  SmiStatusRegister& status_;
  ContextFault contextFault_ = ContextFault::kNone;
  SmmCore* core_ = nullptr;
  Instance instance_{};
  // Keyed by software SMI value; a child's handle is the address of its node.
  std::map<UINTN, Child> children_;
};

}  // namespace tessaloran
