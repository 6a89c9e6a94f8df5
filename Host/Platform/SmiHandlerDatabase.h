// The SMM core's SMI handlers, as PiSmmCore keeps them: root handlers and
// GUID-keyed handlers registered through gSmst->SmiHandlerRegister, removed
// through SmiHandlerUnRegister, and run by SmiManage with upstream's rules
// for what each handler's status means.
#pragma once

#include <list>
#include <vector>

#include "EdkInterfaces.h"

namespace tessaloran {

class SmiHandlerDatabase {
 public:
  SmiHandlerDatabase() = default;
  SmiHandlerDatabase(const SmiHandlerDatabase&) = delete;
  SmiHandlerDatabase& operator=(const SmiHandlerDatabase&) = delete;

  // A platform reset: no handler is registered.
  void Reset();

  // gSmst->SmiHandlerRegister: handlerType NULL registers a root handler.
  EFI_STATUS Register(EFI_SMM_HANDLER_ENTRY_POINT2 handler, const EFI_GUID* handlerType, EFI_HANDLE* dispatchHandle);

  // gSmst->SmiHandlerUnRegister: while SmiManage runs, the handler is only
  // marked, and removed when the outermost SmiManage returns.
  EFI_STATUS UnRegister(EFI_HANDLE dispatchHandle);

  // gSmst->SmiManage. Root handlers (handlerType NULL) all run; for a GUID,
  // handlers run in registration order until one returns EFI_SUCCESS or
  // EFI_INTERRUPT_PENDING. Returns EFI_NOT_FOUND when nothing handled it.
  // It runs between the SMM core's service and the handlers, all in the
  // firmware's convention, and in that convention itself, so that an SMI
  // saves no registers on its way through the host's code.
  EFI_STATUS EFIAPI Manage(const EFI_GUID* handlerType, const void* context, void* commBuffer, UINTN* commBufferSize);

  size_t RootHandlerCount() const;
  size_t HandlerCount(const EFI_GUID& handlerType) const;

  // Statuses that a handler returned and that SmiManage does not expect
  // (upstream asserts on them): a handler defect, which tests look for.
  const std::vector<EFI_STATUS>& UnexpectedStatuses() const { return unexpectedStatuses_; }

 private:
  struct Handler {
    EFI_SMM_HANDLER_ENTRY_POINT2 entry = nullptr;
    EFI_GUID type{};  // a GUID-keyed handler's; unused for a root handler
    bool toRemove = false;
  };

  // What a handler's status makes of SmiManage's: whether it stops the
  // walk (a GUID-keyed handler that handled the SMI) and what the status
  // so far becomes.
  [[gnu::always_inline]] inline bool EFIAPI Note(EFI_STATUS status, bool root, EFI_STATUS& returnStatus);
  // Both in the firmware's convention too, and never inlined, for Manage to
  // call without itself calling into the host's convention.
  [[gnu::noinline]] void EFIAPI RemoveMarked();
  [[gnu::noinline]] void EFIAPI NoteUnexpectedStatus(EFI_STATUS status);

  // A handler's dispatch handle is the address of its node, which a list
  // keeps stable. Root handlers and GUID-keyed ones are kept apart, as the
  // SMM core keeps its root entry apart from the entries of each GUID: an
  // SMI walks the root handlers alone, each in registration order.
  std::list<Handler> rootHandlers_;
  std::list<Handler> guidHandlers_;
  unsigned manageDepth_ = 0;
  // Whether a handler is marked for removal: SmiManage runs on every SMI and
  // looks through the list only then.
  bool removalPending_ = false;
  std::vector<EFI_STATUS> unexpectedStatuses_;
};

}  // namespace tessaloran
