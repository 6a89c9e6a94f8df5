#include "VariableTap.h"

#include <cassert>

namespace tessaloran::lockstep {
namespace {

// The protocol's functions carry no context; one tap is active at a time,
// as one store is.
VariableTap* gActiveTap = nullptr;

}  // namespace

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

EFI_STATUS EFIAPI VariableTap::GetThunk(CHAR16* name, EFI_GUID* guid, UINT32* attributes, UINTN* size, VOID* data) {
  VariableTap& tap = *gActiveTap;
  EFI_STATUS status = tap.storeGet_(name, guid, attributes, size, data);
  TappedCall call;
  call.operation = VariableOperation::kGet;
  call.name = Char16String(name).value_or(u"");
  if (guid != nullptr) call.guid = *guid;
  call.status = status;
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
  TappedCall call;
  call.operation = VariableOperation::kSet;
  call.name = Char16String(name).value_or(u"");
  if (guid != nullptr) call.guid = *guid;
  call.size = size;
  call.attributes = attributes;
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
