/*
 * Keeps the variable properties and check handlers registered with it and judges writes against
 * them. Registration succeeds only until endOfDxe_ is set, and Check refuses nothing before that,
 * so a boot has a registering phase followed by a checking phase. Check consults the variable's
 * property first and then runs the handlers in the order they were registered. The protocol's
 * plain function pointers reach the one live instance through gActiveVarCheck.
 */
#include "VarCheck.h"

#include <cassert>

#include "VariableService.h"

namespace tessaloran {
namespace {

// The protocol functions carry no context: the checks behind them are the
// current platform's.
VarCheck* gActiveVarCheck = nullptr;

// Zero attributes delete whatever the payload holds, while an append of no bytes deletes nothing:
// attributes 0 with 5 bytes counts as a deletion, EFI_VARIABLE_APPEND_WRITE with 0 bytes does not.
bool IsDeletion(UINT32 attributes, size_t payloadSize) {
  return ((attributes & EFI_VARIABLE_APPEND_WRITE) == 0 && payloadSize == 0) || attributes == 0;
}

}  // namespace

// Takes the global slot the thunks read, so the previous instance must be destroyed before another
// is built. The assert guards this only in builds without NDEBUG.
VarCheck::VarCheck() {
  assert(gActiveVarCheck == nullptr && "one simulated variable check at a time");
  gActiveVarCheck = this;
  protocol_.SmmRegisterSetVariableCheckHandler = &RegisterHandlerThunk;
  protocol_.SmmVariablePropertySet = &PropertySetThunk;
  protocol_.SmmVariablePropertyGet = &PropertyGetThunk;
}

VarCheck::~VarCheck() { gActiveVarCheck = nullptr; }

void VarCheck::Reset() {
  endOfDxe_ = false;
  properties_.clear();
  handlers_.clear();
}

EFI_STATUS VarCheck::PropertySet(const CHAR16* name, const EFI_GUID* guid,
                                 const VAR_CHECK_VARIABLE_PROPERTY* property) {
  if (name == nullptr || name[0] == 0 || guid == nullptr || property == nullptr) return EFI_INVALID_PARAMETER;
  if (property->Revision != VAR_CHECK_VARIABLE_PROPERTY_REVISION) return EFI_INVALID_PARAMETER;
  // Tested after the arguments, so a malformed call gets EFI_INVALID_PARAMETER even after End of
  // DXE.
  if (endOfDxe_) return EFI_ACCESS_DENIED;
  // Char16String yields no value only for a null name, which was refused above, so the dereference
  // holds.
  properties_[VariableKey{*Char16String(name), *guid}] = *property;
  return EFI_SUCCESS;
}

EFI_STATUS VarCheck::PropertyGet(const CHAR16* name, const EFI_GUID* guid,
                                 VAR_CHECK_VARIABLE_PROPERTY* property) const {
  if (name == nullptr || name[0] == 0 || guid == nullptr || property == nullptr) return EFI_INVALID_PARAMETER;
  auto found = properties_.find(VariableKey{*Char16String(name), *guid});
  if (found == properties_.end() || found->second.Revision != VAR_CHECK_VARIABLE_PROPERTY_REVISION) {
    return EFI_NOT_FOUND;
  }
  *property = found->second;
  return EFI_SUCCESS;
}

// Nothing filters duplicates: a handler registered twice runs twice for each write that gets that
// far.
EFI_STATUS VarCheck::RegisterHandler(VAR_CHECK_SET_VARIABLE_CHECK_HANDLER handler) {
  if (handler == nullptr) return EFI_INVALID_PARAMETER;
  if (endOfDxe_) return EFI_ACCESS_DENIED;
  handlers_.push_back(handler);
  return EFI_SUCCESS;
}

EFI_STATUS VarCheck::Check(const VariableKey& key, UINT32 attributes, const std::vector<uint8_t>& payload,
                           RequestSource source) const {
  if (!endOfDxe_) return EFI_SUCCESS;
  if (auto found = properties_.find(key);
      found != properties_.end() && found->second.Revision == VAR_CHECK_VARIABLE_PROPERTY_REVISION) {
    const VAR_CHECK_VARIABLE_PROPERTY& property = found->second;
    if (source != RequestSource::kTrusted && (property.Property & VAR_CHECK_VARIABLE_PROPERTY_READ_ONLY) != 0) {
      return EFI_WRITE_PROTECTED;
    }
    if (!IsDeletion(attributes, payload.size())) {
      // Attributes of 0 in the property leave the write's attributes open. The append bit is
      // masked out because it describes the write and is not stored with the variable.
      if (property.Attributes != 0 && (attributes & ~EFI_VARIABLE_APPEND_WRITE) != property.Attributes) {
        return EFI_INVALID_PARAMETER;
      }
      // Only an append can arrive here empty, and it passes whatever MinSize is. With MinSize 4
      // and MaxSize 8, 3 bytes are refused and 8 are accepted; for an append, the piece being
      // added is what is measured.
      if (!payload.empty() && (payload.size() < property.MinSize || payload.size() > property.MaxSize)) {
        return EFI_INVALID_PARAMETER;
      }
    }
  }
  // The handlers get copies they may not change the service's own through;
  // most platforms register none, and a write then copies nothing.
  if (handlers_.empty()) return EFI_SUCCESS;
  // One set of copies serves the whole loop, so a change one handler makes to the name, GUID or
  // data is seen by the next.
  std::u16string name = key.name;
  EFI_GUID guid = key.guid;
  std::vector<uint8_t> data = payload;
  for (VAR_CHECK_SET_VARIABLE_CHECK_HANDLER handler : handlers_) {
    EFI_STATUS status = handler(reinterpret_cast<CHAR16*>(name.data()), &guid, attributes, data.size(),
                                data.empty() ? nullptr : data.data());
    // Goes on to the next handler instead of returning success, so a later one can still refuse
    // the trusted write.
    if (status == EFI_WRITE_PROTECTED && source == RequestSource::kTrusted) continue;
    if (EFI_ERROR(status)) return status;
  }
  return EFI_SUCCESS;
}

// The thunks dereference gActiveVarCheck unchecked, so the protocol may be called only while a
// VarCheck exists.
EFI_STATUS EFIAPI VarCheck::RegisterHandlerThunk(VAR_CHECK_SET_VARIABLE_CHECK_HANDLER handler) {
  return gActiveVarCheck->RegisterHandler(handler);
}

EFI_STATUS EFIAPI VarCheck::PropertySetThunk(CHAR16* name, EFI_GUID* guid, VAR_CHECK_VARIABLE_PROPERTY* property) {
  return gActiveVarCheck->PropertySet(name, guid, property);
}

EFI_STATUS EFIAPI VarCheck::PropertyGetThunk(CHAR16* name, EFI_GUID* guid, VAR_CHECK_VARIABLE_PROPERTY* property) {
  return gActiveVarCheck->PropertyGet(name, guid, property);
}

}  // namespace tessaloran
