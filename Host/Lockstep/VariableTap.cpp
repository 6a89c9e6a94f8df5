/*
 * Places two static thunks in the store's protocol table, each of which forwards to the function
 * it replaced and appends a TappedCall to the active tap's list. The thunks find their tap through
 * one global pointer, so a second tap must not be made before the first is destroyed. The store
 * has to outlive the tap, whose destructor writes to its protocol.
 */
#include "VariableTap.h"

#include <cassert>
#include <iterator>
#include <utility>

namespace tessaloran::lockstep {
namespace {

// The protocol's functions carry no context; one tap is active at a time,
// as one store is.
VariableTap* gActiveTap = nullptr;

}  // namespace

// The store's own functions are saved before the body overwrites them; the thunks would otherwise
// call themselves.
VariableTap::VariableTap(VariableService& store)
    : protocol_(store.Protocol()), storeGet_(protocol_->SmmGetVariable), storeSet_(protocol_->SmmSetVariable) {
  assert(gActiveTap == nullptr && "one variable tap at a time");
  gActiveTap = this;
  protocol_->SmmGetVariable = &GetThunk;
  protocol_->SmmSetVariable = &SetThunk;
}

VariableTap::~VariableTap() {
  protocol_->SmmGetVariable = storeGet_;
  protocol_->SmmSetVariable = storeSet_;
  gActiveTap = nullptr;
}

void VariableTap::Clear() {
  spare_.insert(spare_.end(), std::make_move_iterator(calls_.begin()), std::make_move_iterator(calls_.end()));
  calls_.clear();
}

// Name and data are cleared or reassigned, so a reused buffer brings no old contents along.
TappedCall VariableTap::Blank(VariableOperation operation, const CHAR16* name, const EFI_GUID* guid) {
  TappedCall call;
  if (!spare_.empty()) {
    call.name = std::move(spare_.back().name);
    call.data = std::move(spare_.back().data);
    spare_.pop_back();
  }
  call.operation = operation;
  if (name != nullptr) {
    call.name.assign(Char16View(name));
  } else {
    call.name.clear();
  }
  call.data.clear();
  if (guid != nullptr) call.guid = *guid;
  return call;
}

EFI_STATUS EFIAPI VariableTap::GetThunk(CHAR16* name, EFI_GUID* guid, UINT32* attributes, UINTN* size, VOID* data) {
  VariableTap& tap = *gActiveTap;
  EFI_STATUS status = tap.storeGet_(name, guid, attributes, size, data);
  TappedCall call = tap.Blank(VariableOperation::kGet, name, guid);
  call.status = status;
  // Kept on failure too: after EFI_BUFFER_TOO_SMALL it is the size needed, which may exceed the
  // caller's buffer, so data is copied only on success.
  if (size != nullptr) call.size = *size;
  if (!EFI_ERROR(status)) {
    if (attributes != nullptr) call.attributes = *attributes;
    if (data != nullptr && size != nullptr) {
      const auto* bytes = static_cast<const uint8_t*>(data);
      call.data.assign(bytes, bytes + *size);
    }
  }
  tap.calls_.push_back(std::move(call));
  return status;
}

EFI_STATUS EFIAPI VariableTap::SetThunk(CHAR16* name, EFI_GUID* guid, UINT32 attributes, UINTN size, VOID* data) {
  VariableTap& tap = *gActiveTap;
  TappedCall call = tap.Blank(VariableOperation::kSet, name, guid);
  call.size = size;
  call.attributes = attributes;
  // Input is copied before the store runs, so the record shows what the driver passed.
  if (data != nullptr && size > 0) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    call.data.assign(bytes, bytes + size);
  }
  EFI_STATUS status = tap.storeSet_(name, guid, attributes, size, data);
  call.status = status;
  tap.calls_.push_back(std::move(call));
  return status;
}

}  // namespace tessaloran::lockstep
