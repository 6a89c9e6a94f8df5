// The platform's SMI function dispatcher: publishes
// SMI_FUNCTION_DISPATCH_PROTOCOL, keeps the registrations in order, and
// raises an SMI for a function number with a parameter block, one handler at
// a time.
#pragma once

#include <optional>
#include <set>
#include <vector>

#include "EdkInterfaces.h"

namespace tessaloran {

class SmmCore;

struct SmiRegistration {
  UINTN functionNumber = 0;
  SMI_FUNCTION_HANDLER handler = nullptr;
};

struct SmiAnswer {
  EFI_STATUS status = EFI_SUCCESS;
  UINT32 result = 0;
};

class HostSmiFunctionDispatcher {
 public:
  HostSmiFunctionDispatcher();
  HostSmiFunctionDispatcher(const HostSmiFunctionDispatcher&) = delete;
  HostSmiFunctionDispatcher& operator=(const HostSmiFunctionDispatcher&) = delete;

  // A platform reset: no registrations; then the dispatcher publishes its
  // interface in the core's SMM protocol database.
  void Reset();
  void Publish(SmmCore& core);

  // Register calls for these numbers are refused with EFI_OUT_OF_RESOURCES.
  void RefuseRegistration(UINTN functionNumber) { refused_.insert(functionNumber); }

  // The registrations the dispatcher holds, in the order they were made, and
  // every Register call it received, refused ones included.
  const std::vector<SmiRegistration>& Registrations() const { return registrations_; }
  const std::vector<UINTN>& RegisterCalls() const { return registerCalls_; }

  // Raises the SMI for a function number; nullopt when nothing is registered
  // for it. The handler sees a parameter block with `argument` and `result`.
  std::optional<SmiAnswer> Raise(UINTN functionNumber, UINT32 argument, UINT32 result);

  SMI_FUNCTION_DISPATCH_PROTOCOL* Protocol() { return &instance_.protocol; }

 private:
  struct Instance {
    SMI_FUNCTION_DISPATCH_PROTOCOL protocol;  // first: the interface pointer is the instance
    HostSmiFunctionDispatcher* owner;
  };

  static EFI_STATUS EFIAPI RegisterThunk(SMI_FUNCTION_DISPATCH_PROTOCOL* self, UINTN functionNumber,
                                         SMI_FUNCTION_HANDLER handler);
  EFI_STATUS Register(UINTN functionNumber, SMI_FUNCTION_HANDLER handler);

  Instance instance_{};
  std::vector<SmiRegistration> registrations_;
  std::vector<UINTN> registerCalls_;
  std::set<UINTN> refused_;
  bool inHandler_ = false;
};

}  // namespace tessaloran
