/*
 * Answers variable reads and writes over two stores, one volatile and one non-volatile, and logs
 * each SetVariable call. A write passes the planned faults and the pointer checks, is looked up in
 * both stores, judged by DecideSetVariable with VarCheck as its callback, and carried out by
 * Apply. Put, PutUnchecked and Erase go to the stores directly, without those rules or the log.
 * The protocol tables hold plain functions that find the live instance through gActiveStore.
 * Several spare members exist only to hand buffers from one call to the next.
 */
#include "VariableService.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "EfiStatusText.h"
#include "Utf16Text.h"

namespace tessaloran {
namespace {

// The protocol functions carry no context: the store behind them is the one
// the current platform published.
VariableService* gActiveStore = nullptr;

bool IsNonVolatile(UINT32 attributes) { return (attributes & EFI_VARIABLE_NON_VOLATILE) != 0; }

}  // namespace

// Null gives nullopt and an empty text gives an empty string, so callers can tell the two apart.
std::optional<std::u16string> Char16String(const CHAR16* text) {
  if (text == nullptr) return std::nullopt;
  std::u16string result;
  for (; *text != 0; ++text) result.push_back(static_cast<char16_t>(*text));
  return result;
}

// Borrows the caller's buffer, so the view is good only while that text lives unchanged. The text
// must be non-null and end in a NUL, since the loop has no other bound.
std::u16string_view Char16View(const CHAR16* text) {
  static_assert(sizeof(CHAR16) == sizeof(char16_t));
  size_t length = 0;
  while (text[length] != 0) ++length;
  return {reinterpret_cast<const char16_t*>(text), length};
}

VariableService::VariableService(const VariableServiceSettings& settings)
    : settings_(settings), nonVolatile_(std::make_unique<MemoryVariableStorage>()) {
  assert(gActiveStore == nullptr && "one simulated variable store at a time");
  gActiveStore = this;
  protocol_.SmmGetVariable = &GetVariableThunk;
  protocol_.SmmGetNextVariableName = &GetNextVariableNameThunk;
  protocol_.SmmSetVariable = &SetVariableThunk;
  protocol_.SmmQueryVariableInfo = &QueryVariableInfoThunk;
  // Copied once all four entries are set; the two tables then differ only in the set entry, which
  // decides whether a write counts as trusted.
  runtimeServices_ = protocol_;
  runtimeServices_.SmmSetVariable = &UntrustedSetVariableThunk;
}

VariableService::~VariableService() { gActiveStore = nullptr; }

// Restarts the platform while keeping the non-volatile store, which is only told that the driver
// starts again. Planned faults, traffic counts and the write log carry over.
void VariableService::Reset() {
  volatile_.Clear();
  varCheck_.Reset();
  phase_ = VariablePhase::kBootServices;
  nonVolatile_->AtVariableDriverStart();
}

void VariableService::ExitBootServices() {
  // The phase test makes a repeated call harmless: AtReadyToBoot runs once per boot, until Reset
  // returns the phase to kBootServices.
  if (phase_ == VariablePhase::kBootServices) nonVolatile_->AtReadyToBoot();
  phase_ = VariablePhase::kRuntime;
}

void VariableService::Put(std::u16string_view name, const EFI_GUID& guid, UINT32 attributes,
                          std::vector<uint8_t> data) {
  Variable variable{attributes, std::move(data)};
  // Tested before either store is touched, so a rejected variable leaves both as they were.
  if (std::optional<std::string> reason = WhyUpstreamCannotHold(variable)) throw std::invalid_argument(*reason);
  PutUnchecked(name, guid, variable.attributes, std::move(variable.data));
}

void VariableService::PutUnchecked(std::u16string_view name, const EFI_GUID& guid, UINT32 attributes,
                                   std::vector<uint8_t> data) {
  // Borrows the spare name's buffer and returns it at the end. A throw in between costs only the
  // reuse, as the next call starts from whatever string is left and assigns over it.
  VariableKey key{std::move(spareKeyName_), guid};
  key.name.assign(name);
  Variable variable{attributes, std::move(data)};
  // One name lives in one of the two stores, and a write replaces the copy
  // in its own, as a flash store replaces a variable. A variable without
  // attributes can only come from a damaged flash part, so it goes with the
  // non-volatile ones.
  VariableStorage& target = attributes == 0 ? *nonVolatile_ : StorageFor(attributes);
  // The cast gives both arms the base type, so the result is a reference to one of the stores.
  VariableStorage& other = &target == &volatile_ ? *nonVolatile_ : static_cast<VariableStorage&>(volatile_);
  // Find asks the volatile store first, so an old volatile copy would hide a variable now put as
  // non-volatile.
  other.Erase(key);
  Reclaim reclaim = phase_ == VariablePhase::kRuntime ? Reclaim::kForbidden : Reclaim::kAllowed;
  EFI_STATUS status = target.Write(key, variable, reclaim);
  if (EFI_ERROR(status)) {
    throw std::runtime_error("the variable store cannot take variable '" + Utf8FromUtf16(key.name) + "' (" +
                             std::to_string(variable.data.size()) + " bytes): " + EfiStatusName(status));
  }
  spareKeyName_ = std::move(key.name);
}

void VariableService::Erase(std::u16string_view name, const EFI_GUID& guid) {
  VariableKey key{std::move(spareKeyName_), guid};
  key.name.assign(name);
  volatile_.Erase(key);
  nonVolatile_->Erase(key);
  spareKeyName_ = std::move(key.name);
}

std::optional<Variable> VariableService::Find(std::u16string_view name, const EFI_GUID& guid) const {
  if (std::optional<Variable> found = volatile_.Find(name, guid)) return found;
  return nonVolatile_->Find(name, guid);
}

bool VariableService::FindInto(std::u16string_view name, const EFI_GUID& guid, Variable& into) const {
  return volatile_.FindInto(name, guid, into) || nonVolatile_->FindInto(name, guid, into);
}

// Merges both stores into one list in VariableKey's order, unlike KeysInStoreOrder, which puts the
// non-volatile keys first and sorts nothing.
std::vector<std::pair<std::u16string, EFI_GUID>> VariableService::Keys() const {
  std::vector<VariableKey> held = volatile_.Keys();
  std::vector<VariableKey> nonVolatile = nonVolatile_->Keys();
  held.insert(held.end(), nonVolatile.begin(), nonVolatile.end());
  std::sort(held.begin(), held.end());
  std::vector<std::pair<std::u16string, EFI_GUID>> keys;
  keys.reserve(held.size());
  // The lambda takes each key by non-const reference so that the name can be moved out; held is
  // not read again.
  std::transform(held.begin(), held.end(), std::back_inserter(keys),
                 [](VariableKey& key) { return std::make_pair(std::move(key.name), key.guid); });
  return keys;
}

std::vector<VariableKey> VariableService::KeysInStoreOrder() const {
  std::vector<VariableKey> keys = nonVolatile_->Keys();
  std::vector<VariableKey> inRam = volatile_.Keys();
  keys.insert(keys.end(), inRam.begin(), inRam.end());
  return keys;
}

VariableStorage& VariableService::StorageFor(UINT32 attributes) {
  return IsNonVolatile(attributes) ? *nonVolatile_ : static_cast<VariableStorage&>(volatile_);
}

// Replaces any plan for that operation. `after` counts successful calls to let through and `count`
// the failures that follow: with count 2 and after 1, one successful call passes and the next two
// answer EFI_DEVICE_ERROR.
void VariableService::FailNext(VariableOperation operation, unsigned count, unsigned after) {
  (operation == VariableOperation::kGet ? getFaults_ : setFaults_) = FaultPlan{after, count};
}

void VariableService::ClearFaults() {
  getFaults_ = {};
  setFaults_ = {};
}

// The order of the tests matters: count is decremented only once it is known to be above zero, so
// the unsigned value cannot wrap.
bool VariableService::InjectFault(FaultPlan& plan) { return plan.after == 0 && plan.count > 0 && plan.count-- > 0; }

// Calls that end in an error do not use up `after`. A size query answered with
// EFI_BUFFER_TOO_SMALL followed by the real read therefore counts as one call.
void VariableService::Settle(FaultPlan& plan, EFI_STATUS status) {
  if (plan.after > 0 && !EFI_ERROR(status)) --plan.after;
}

EFI_STATUS VariableService::Settled(FaultPlan& plan, EFI_STATUS status) {
  Settle(plan, status);
  return status;
}

EFI_STATUS VariableService::GetVariable(const CHAR16* name, const EFI_GUID* guid, UINT32* attributes, UINTN* size,
                                        VOID* data) {
  ++traffic_.gets;
  if (InjectFault(getFaults_)) return EFI_DEVICE_ERROR;

  if (name == nullptr || guid == nullptr || size == nullptr) return Settled(getFaults_, EFI_INVALID_PARAMETER);
  if (name[0] == 0) return Settled(getFaults_, EFI_NOT_FOUND);
  // found_ is a member so that its data buffer is reused; each lookup may overwrite it. A variable
  // hidden at runtime gets the same answer as a missing one.
  if (!FindInto(Char16View(name), *guid, found_) || !VisibleToGetVariable(found_, phase_))
    return Settled(getFaults_, EFI_NOT_FOUND);

  EFI_STATUS status = EFI_SUCCESS;
  // Tested before the null data pointer, which lets a caller ask for the size: *size 0 and null
  // data on an 8-byte variable give EFI_BUFFER_TOO_SMALL and *size 8. Null data with a large
  // enough *size is an invalid parameter, and *size stays untouched.
  if (*size < found_.data.size()) {
    status = EFI_BUFFER_TOO_SMALL;
  } else if (data == nullptr) {
    return Settled(getFaults_, EFI_INVALID_PARAMETER);
  } else {
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!found_.data.empty()) std::memcpy(data, found_.data.data(), found_.data.size());
  }
  // The size and the attributes come back alike whether the data fitted or
  // the buffer was too small for it.
  *size = found_.data.size();
  if (attributes != nullptr) *attributes = found_.attributes;
  return Settled(getFaults_, status);
}

EFI_STATUS VariableService::SetVariable(const CHAR16* name, const EFI_GUID* guid, UINT32 attributes, UINTN size,
                                        const VOID* data, RequestSource source) {
  ++traffic_.sets;
  // The log entry, the key and the variable as it stands take the buffers of
  // entries and calls gone before, so that a call allocates only for a new
  // variable: a soak sets variables at every step. Each is a local while the
  // call runs, so a check handler that calls back in gets buffers of its own.
  VariableWrite write = TakeSpareWrite();
  // A spare entry still carries an earlier call's values, so every field is set again before
  // anything can fail.
  write.name.clear();
  if (name != nullptr) write.name.assign(Char16View(name));
  write.guid = guid != nullptr ? *guid : EFI_GUID{};
  write.attributes = attributes;
  write.data.clear();
  if (data != nullptr && size > 0) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    write.data.assign(bytes, bytes + size);
  }
  write.status = EFI_SUCCESS;
  write.flashWritten = false;

  // A planned fault comes before the argument checks and leaves the stores alone, but the call is
  // still logged.
  if (InjectFault(setFaults_)) {
    write.status = EFI_DEVICE_ERROR;
  } else if (name == nullptr || write.name.empty() || guid == nullptr || (size > 0 && data == nullptr)) {
    write.status = EFI_INVALID_PARAMETER;
  } else {
    VariableKey variable{std::move(spareKeyName_), *guid};
    variable.name.assign(write.name);
    std::optional<Variable> existing = std::move(spareExisting_);
    // FindInto needs an object to fill, while DecideSetVariable reads an empty optional as "no
    // such variable"; hence the emplace before the lookup and the reset when it finds nothing.
    if (!existing) existing.emplace();
    if (!FindInto(variable.name, variable.guid, *existing)) existing.reset();
    // One reference captured: the check fits in the function object itself.
    struct CheckContext {
      const VarCheck& checks;
      const VariableKey& key;
      RequestSource source;
    } context{varCheck_, variable, source};
    // The lambda refers to locals of this call, so it must not outlive it; DecideSetVariable uses
    // it only while deciding.
    SetVariableCheck check = [&context](UINT32 checked, const std::vector<uint8_t>& payload) {
      return context.checks.Check(context.key, checked, payload, context.source);
    };
    SetDecision decision = DecideSetVariable(variable.name, attributes, write.data, existing, phase_, settings_, check);
    write.status = Apply(variable, decision, write);
    spareExisting_ = std::move(existing);
    spareKeyName_ = std::move(variable.name);
  }
  Settle(setFaults_, write.status);
  if (write.flashWritten) ++flashWrites_;
  // Logged at the end, so a call made from within a check handler appears before the one that
  // triggered it. The entry is moved here, which is why the status is then read from the log.
  writes_.push_back(std::move(write));
  return writes_.back().status;
}

VariableWrite VariableService::TakeSpareWrite() {
  if (spareWrites_.empty()) return VariableWrite{};
  VariableWrite write = std::move(spareWrites_.back());
  spareWrites_.pop_back();
  return write;
}

// Moves the entries to the spare list instead of destroying them, so that TakeSpareWrite can reuse
// their buffers.
void VariableService::ClearWrites() {
  std::move(writes_.begin(), writes_.end(), std::back_inserter(spareWrites_));
  writes_.clear();
}

// A refusal or a no-op returns the decision's own status; for a delete or a write the storage's
// status replaces it. flashWritten is set only when the non-volatile store took the change.
EFI_STATUS VariableService::Apply(const VariableKey& key, const SetDecision& decision, VariableWrite& write) {
  using Action = SetDecision::Action;
  EFI_STATUS status = decision.status;
  switch (decision.action) {
    case Action::kRefuse:
    case Action::kNothing:
      break;
    case Action::kDelete: {
      // Asked before the erase, because afterwards nothing would show which store had held the
      // variable.
      bool inRam = volatile_.Holds(key);
      status = (inRam ? static_cast<VariableStorage&>(volatile_) : *nonVolatile_).Erase(key);
      write.flashWritten = !EFI_ERROR(status) && !inRam;
      break;
    }
    case Action::kWrite: {
      Reclaim reclaim = phase_ == VariablePhase::kRuntime ? Reclaim::kForbidden : Reclaim::kAllowed;
      // No copy can be left in the other store: DecideSetVariable refuses to write an existing
      // variable under different attributes, so a rewrite lands where the variable already is.
      status = StorageFor(decision.variable.attributes).Write(key, decision.variable, reclaim);
      write.flashWritten = !EFI_ERROR(status) && IsNonVolatile(decision.variable.attributes);
      break;
    }
  }
  return status;
}

EFI_STATUS EFIAPI VariableService::GetVariableThunk(CHAR16* name, EFI_GUID* guid, UINT32* attributes, UINTN* size,
                                                    VOID* data) {
  return gActiveStore->GetVariable(name, guid, attributes, size, data);
}

EFI_STATUS EFIAPI VariableService::GetNextVariableNameThunk(UINTN*, CHAR16*, EFI_GUID*) { return EFI_UNSUPPORTED; }

EFI_STATUS EFIAPI VariableService::SetVariableThunk(CHAR16* name, EFI_GUID* guid, UINT32 attributes, UINTN size,
                                                    VOID* data) {
  // Trusted writes pass a read-only property and a handler's EFI_WRITE_PROTECTED; the untrusted
  // thunk below is stopped by both.
  return gActiveStore->SetVariable(name, guid, attributes, size, data, RequestSource::kTrusted);
}

EFI_STATUS EFIAPI VariableService::UntrustedSetVariableThunk(CHAR16* name, EFI_GUID* guid, UINT32 attributes,
                                                             UINTN size, VOID* data) {
  return gActiveStore->SetVariable(name, guid, attributes, size, data, RequestSource::kUntrusted);
}

EFI_STATUS EFIAPI VariableService::QueryVariableInfoThunk(UINT32, UINT64*, UINT64*, UINT64*) { return EFI_UNSUPPORTED; }

}  // namespace tessaloran
