#include "SmiHandlerDatabase.h"

#include <algorithm>

namespace tessaloran {

void SmiHandlerDatabase::Reset() {
  handlers_.clear();
  manageDepth_ = 0;
  removalPending_ = false;
  unexpectedStatuses_.clear();
}

EFI_STATUS SmiHandlerDatabase::Register(EFI_SMM_HANDLER_ENTRY_POINT2 handler, const EFI_GUID* handlerType,
                                        EFI_HANDLE* dispatchHandle) {
  if (handler == nullptr || dispatchHandle == nullptr) return EFI_INVALID_PARAMETER;
  Handler& added = handlers_.emplace_back();
  added.entry = handler;
  if (handlerType != nullptr) added.type = *handlerType;
  *dispatchHandle = &added;
  return EFI_SUCCESS;
}

EFI_STATUS SmiHandlerDatabase::UnRegister(EFI_HANDLE dispatchHandle) {
  if (dispatchHandle == nullptr) return EFI_INVALID_PARAMETER;
  auto found = std::find_if(handlers_.begin(), handlers_.end(), [dispatchHandle](const Handler& handler) {
    return &handler == dispatchHandle && !handler.toRemove;
  });
  if (found == handlers_.end()) return EFI_INVALID_PARAMETER;
  found->toRemove = true;
  removalPending_ = true;
  if (manageDepth_ == 0) RemoveMarked();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SmiHandlerDatabase::Manage(const EFI_GUID* handlerType, const void* context, void* commBuffer,
                                             UINTN* commBufferSize) {
  const bool root = handlerType == nullptr;
  EFI_STATUS returnStatus = EFI_NOT_FOUND;
  ++manageDepth_;
  for (Handler& handler : handlers_) {
    if (handler.toRemove) continue;
    if (root ? handler.type.has_value() : !(handler.type && *handler.type == *handlerType)) continue;

    EFI_STATUS status = handler.entry(&handler, context, commBuffer, commBufferSize);
    bool stop = false;
    if (status == EFI_INTERRUPT_PENDING) {
      if (!root) {
        returnStatus = EFI_INTERRUPT_PENDING;
        stop = true;
      } else if (returnStatus != EFI_SUCCESS) {
        returnStatus = status;
      }
    } else if (status == EFI_SUCCESS) {
      returnStatus = EFI_SUCCESS;
      stop = !root;
    } else if (status == EFI_WARN_INTERRUPT_SOURCE_QUIESCED) {
      returnStatus = EFI_SUCCESS;
    } else if (status == EFI_WARN_INTERRUPT_SOURCE_PENDING) {
      if (returnStatus != EFI_SUCCESS) returnStatus = status;
    } else {
      NoteUnexpectedStatus(status);
    }
    if (stop) break;
  }
  if (--manageDepth_ == 0 && removalPending_) RemoveMarked();
  return returnStatus;
}

void EFIAPI SmiHandlerDatabase::NoteUnexpectedStatus(EFI_STATUS status) { unexpectedStatuses_.push_back(status); }

void EFIAPI SmiHandlerDatabase::RemoveMarked() {
  handlers_.remove_if([](const Handler& handler) { return handler.toRemove; });
  removalPending_ = false;
}

size_t SmiHandlerDatabase::RootHandlerCount() const {
  return static_cast<size_t>(std::count_if(handlers_.begin(), handlers_.end(),
                                           [](const Handler& handler) { return !handler.toRemove && !handler.type; }));
}

size_t SmiHandlerDatabase::HandlerCount(const EFI_GUID& handlerType) const {
  return static_cast<size_t>(std::count_if(handlers_.begin(), handlers_.end(), [&handlerType](const Handler& handler) {
    return !handler.toRemove && handler.type && *handler.type == handlerType;
  }));
}

}  // namespace tessaloran
