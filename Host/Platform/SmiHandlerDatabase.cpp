/*
 * Keeps SMI handlers in two lists and has Manage walk one of them per call, folding the handlers'
 * statuses into one result through Note. A node's address doubles as its dispatch handle.
 * UnRegister marks a node, and RemoveMarked erases it once manageDepth_ is zero, so a handler may
 * unregister itself or start a nested Manage without breaking the walk it was called from.
 */
#include "SmiHandlerDatabase.h"

#include <algorithm>

namespace tessaloran {

void SmiHandlerDatabase::Reset() {
  rootHandlers_.clear();
  guidHandlers_.clear();
  manageDepth_ = 0;
  removalPending_ = false;
  unexpectedStatuses_.clear();
}

EFI_STATUS SmiHandlerDatabase::Register(EFI_SMM_HANDLER_ENTRY_POINT2 handler, const EFI_GUID* handlerType,
                                        EFI_HANDLE* dispatchHandle) {
  if (handler == nullptr || dispatchHandle == nullptr) return EFI_INVALID_PARAMETER;
  // Growing a list moves no node, so handles already given out stay valid. A handler added during
  // a walk of the same list goes to its end, where that walk still reaches it.
  Handler& added = handlerType == nullptr ? rootHandlers_.emplace_back() : guidHandlers_.emplace_back();
  added.entry = handler;
  if (handlerType != nullptr) added.type = *handlerType;
  *dispatchHandle = &added;
  return EFI_SUCCESS;
}

EFI_STATUS SmiHandlerDatabase::UnRegister(EFI_HANDLE dispatchHandle) {
  if (dispatchHandle == nullptr) return EFI_INVALID_PARAMETER;
  // The handle is compared and not dereferenced, so an unknown value is simply not found, and
  // neither is a node already marked.
  auto handles = [dispatchHandle](const Handler& handler) { return &handler == dispatchHandle && !handler.toRemove; };
  Handler* found = nullptr;
  for (std::list<Handler>* handlers : {&rootHandlers_, &guidHandlers_}) {
    if (auto at = std::find_if(handlers->begin(), handlers->end(), handles); at != handlers->end()) found = &*at;
  }
  if (found == nullptr) return EFI_INVALID_PARAMETER;
  found->toRemove = true;
  removalPending_ = true;
  if (manageDepth_ == 0) RemoveMarked();
  return EFI_SUCCESS;
}

bool EFIAPI SmiHandlerDatabase::Note(EFI_STATUS status, bool root, EFI_STATUS& returnStatus) {
  if (status == EFI_SUCCESS) {
    returnStatus = EFI_SUCCESS;
    return !root;
  }
  if (status == EFI_WARN_INTERRUPT_SOURCE_QUIESCED) {
    returnStatus = EFI_SUCCESS;
  } else if (status == EFI_INTERRUPT_PENDING) {
    if (!root) {
      returnStatus = EFI_INTERRUPT_PENDING;
      return true;
    }
    // Success sticks in either order: root handlers answering EFI_SUCCESS and then
    // EFI_INTERRUPT_PENDING leave EFI_SUCCESS.
    if (returnStatus != EFI_SUCCESS) returnStatus = status;
  } else if (status == EFI_WARN_INTERRUPT_SOURCE_PENDING) {
    if (returnStatus != EFI_SUCCESS) returnStatus = status;
  } else {
    // returnStatus stays as it was, so if this is the sole answer, Manage returns EFI_NOT_FOUND.
    NoteUnexpectedStatus(status);
  }
  return false;
}

EFI_STATUS EFIAPI SmiHandlerDatabase::Manage(const EFI_GUID* handlerType, const void* context, void* commBuffer,
                                             UINTN* commBufferSize) {
  EFI_STATUS returnStatus = EFI_NOT_FOUND;
  ++manageDepth_;
  if (handlerType == nullptr) {
    for (Handler& handler : rootHandlers_) {
      if (handler.toRemove) continue;
      Note(handler.entry(&handler, context, commBuffer, commBufferSize), true, returnStatus);
    }
  } else {
    for (Handler& handler : guidHandlers_) {
      if (handler.toRemove || !(handler.type == *handlerType)) continue;
      if (Note(handler.entry(&handler, context, commBuffer, commBufferSize), false, returnStatus)) break;
    }
  }
  // A nested Manage takes the depth from 2 to 1 and leaves marked nodes alone, since the outer
  // loop may be standing on one.
  if (--manageDepth_ == 0 && removalPending_) RemoveMarked();
  return returnStatus;
}

void EFIAPI SmiHandlerDatabase::NoteUnexpectedStatus(EFI_STATUS status) { unexpectedStatuses_.push_back(status); }

void EFIAPI SmiHandlerDatabase::RemoveMarked() {
  auto marked = [](const Handler& handler) { return handler.toRemove; };
  rootHandlers_.remove_if(marked);
  guidHandlers_.remove_if(marked);
  removalPending_ = false;
}

size_t SmiHandlerDatabase::RootHandlerCount() const {
  return static_cast<size_t>(std::count_if(rootHandlers_.begin(), rootHandlers_.end(),
                                           [](const Handler& handler) { return !handler.toRemove; }));
}

size_t SmiHandlerDatabase::HandlerCount(const EFI_GUID& handlerType) const {
  return static_cast<size_t>(std::count_if(
      guidHandlers_.begin(), guidHandlers_.end(),
      [&handlerType](const Handler& handler) { return !handler.toRemove && handler.type == handlerType; }));
}

}  // namespace tessaloran
