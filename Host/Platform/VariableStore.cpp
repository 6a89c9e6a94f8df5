/*
 * Keeps variables in an ordered map and answers the SMM variable protocol from it. A protocol call
 * enters a static thunk, which forwards to the live store through gActiveStore, so the protocol
 * table may only be used while its store exists. Gets and sets are counted first, then meet the
 * fault plan, then the parameter checks, and only then the map. Put, Erase, Find and Keys work on
 * the same map without touching counts, fault plans or the write log.
 */
#include "VariableStore.h"

#include <cassert>
#include <cstring>

namespace tessaloran {
namespace {

// The protocol functions carry no context: the store behind them is the one
// the current platform published.
VariableStore* gActiveStore = nullptr;

}  // namespace

std::optional<std::u16string> Char16String(const CHAR16* text) {
  if (text == nullptr) return std::nullopt;
  std::u16string result;
  for (; *text != 0; ++text) result.push_back(static_cast<char16_t>(*text));
  return result;
}

VariableStore::VariableStore() {
  // A second store would take over the calls made through the first one's protocol table, since
  // the thunks know only one pointer.
  assert(gActiveStore == nullptr && "one simulated variable store at a time");
  gActiveStore = this;
  protocol_.SmmGetVariable = &GetVariableThunk;
  protocol_.SmmGetNextVariableName = &GetNextVariableNameThunk;
  protocol_.SmmSetVariable = &SetVariableThunk;
  protocol_.SmmQueryVariableInfo = &QueryVariableInfoThunk;
}

VariableStore::~VariableStore() { gActiveStore = nullptr; }

// Replaces an earlier variable of the same key. Empty data or attributes of 0 are stored as given
// here, whereas SetVariable takes either as a deletion.
void VariableStore::Put(std::u16string_view name, const EFI_GUID& guid, UINT32 attributes, std::vector<uint8_t> data) {
  variables_[Key{std::u16string(name), guid}] = Variable{attributes, std::move(data)};
}

void VariableStore::Erase(std::u16string_view name, const EFI_GUID& guid) {
  variables_.erase(Key{std::u16string(name), guid});
}

std::optional<Variable> VariableStore::Find(std::u16string_view name, const EFI_GUID& guid) const {
  auto found = variables_.find(Key{std::u16string(name), guid});
  if (found == variables_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::pair<std::u16string, EFI_GUID>> VariableStore::Keys() const {
  std::vector<std::pair<std::u16string, EFI_GUID>> keys;
  keys.reserve(variables_.size());
  for (const auto& [key, variable] : variables_) keys.emplace_back(key.name, key.guid);
  return keys;
}

void VariableStore::FailNext(VariableOperation operation, unsigned count, unsigned after) {
  (operation == VariableOperation::kGet ? getFaults_ : setFaults_) = FaultPlan{after, count};
}

void VariableStore::ClearFaults() {
  getFaults_ = {};
  setFaults_ = {};
}

// The order of the tests matters: count is decremented only once after has reached 0 and while
// count is above 0, so it cannot wrap. With after 2 and count 1, two calls succeed, the third
// fails and leaves count 0, and the fourth goes through.
bool VariableStore::InjectFault(FaultPlan& plan) { return plan.after == 0 && plan.count > 0 && plan.count-- > 0; }

// Only successes use up after. A size query answered with EFI_BUFFER_TOO_SMALL is an error status,
// so a query followed by the real read counts once.
void VariableStore::Settle(FaultPlan& plan, EFI_STATUS status) {
  if (plan.after > 0 && !EFI_ERROR(status)) --plan.after;
}

EFI_STATUS VariableStore::GetVariable(const CHAR16* name, const EFI_GUID* guid, UINT32* attributes, UINTN* size,
                                      VOID* data) {
  ++traffic_.gets;
  if (InjectFault(getFaults_)) return EFI_DEVICE_ERROR;

  EFI_STATUS status = EFI_SUCCESS;
  auto key = Char16String(name);
  // Two kinds of invalid parameter, checked in the order UEFI gives.
  // NOLINTNEXTLINE(bugprone-branch-clone)
  if (!key || key->empty() || guid == nullptr || size == nullptr) {
    status = EFI_INVALID_PARAMETER;
  } else if (auto found = variables_.find(Key{*key, *guid}); found == variables_.end()) {
    status = EFI_NOT_FOUND;
  } else if (*size < found->second.data.size()) {
    *size = found->second.data.size();
    status = EFI_BUFFER_TOO_SMALL;
  } else if (data == nullptr && !found->second.data.empty()) {
    status = EFI_INVALID_PARAMETER;
  } else {
    if (!found->second.data.empty()) std::memcpy(data, found->second.data.data(), found->second.data.size());
    *size = found->second.data.size();
    if (attributes != nullptr) *attributes = found->second.attributes;
  }
  Settle(getFaults_, status);
  return status;
}

EFI_STATUS VariableStore::SetVariable(const CHAR16* name, const EFI_GUID* guid, UINT32 attributes, UINTN size,
                                      const VOID* data) {
  ++traffic_.sets;
  auto key = Char16String(name);
  // The entry is filled before any check so that refused calls are logged too; a NULL name is
  // logged as an empty one and a NULL GUID as all zeros.
  VariableWrite write{key.value_or(u""), guid != nullptr ? *guid : EFI_GUID{}, attributes, {}, EFI_SUCCESS};
  if (data != nullptr && size > 0) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    write.data.assign(bytes, bytes + size);
  }

  if (InjectFault(setFaults_)) {
    write.status = EFI_DEVICE_ERROR;
  } else if (!key || key->empty() || guid == nullptr || (size > 0 && data == nullptr)) {
    write.status = EFI_INVALID_PARAMETER;
  } else if (size == 0 || attributes == 0) {
    // A write of no data, or with no access attributes, deletes the variable.
    write.status = variables_.erase(Key{*key, *guid}) > 0 ? EFI_SUCCESS : EFI_NOT_FOUND;
  } else {
    // The status stays at the EFI_SUCCESS the entry began with.
    variables_[Key{*key, *guid}] = Variable{attributes, write.data};
  }
  // After an injected failure this changes nothing, as after is already 0 by then.
  Settle(setFaults_, write.status);
  writes_.push_back(write);
  return write.status;
}

EFI_STATUS EFIAPI VariableStore::GetVariableThunk(CHAR16* name, EFI_GUID* guid, UINT32* attributes, UINTN* size,
                                                  VOID* data) {
  return gActiveStore->GetVariable(name, guid, attributes, size, data);
}

EFI_STATUS EFIAPI VariableStore::GetNextVariableNameThunk(UINTN*, CHAR16*, EFI_GUID*) { return EFI_UNSUPPORTED; }

EFI_STATUS EFIAPI VariableStore::SetVariableThunk(CHAR16* name, EFI_GUID* guid, UINT32 attributes, UINTN size,
                                                  VOID* data) {
  return gActiveStore->SetVariable(name, guid, attributes, size, data);
}

EFI_STATUS EFIAPI VariableStore::QueryVariableInfoThunk(UINT32, UINT64*, UINT64*, UINT64*) { return EFI_UNSUPPORTED; }

}  // namespace tessaloran
