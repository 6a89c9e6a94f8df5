#include "StoreBehaviour.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace tessaloran::model {
namespace {

std::optional<StoredVariable> StoreModel::*Slot(WhichVariable which) {
  return which == WhichVariable::kRecord ? &StoreModel::record : &StoreModel::securityStatus;
}

// The UTF-16 names with their terminating NUL, in bytes.
size_t NameBytes(WhichVariable which) {
  return 2 * (which == WhichVariable::kRecord ? sizeof("OrvaneTessaloranFpConfig") : sizeof("OrvaneSecurityStatus"));
}

// A plan fires only once its quota of successes has run out; while it waits,
// only calls that succeed bring it closer.
bool FaultFires(FaultPlan& plan) {
  if (plan.after > 0 || plan.count == 0) return false;
  --plan.count;
  return true;
}

void CountSuccess(FaultPlan& plan, Status status) {
  if (plan.after > 0 && !IsError(status)) --plan.after;
}

constexpr uint32_t kHardwareErrorRecord = 0x08;
constexpr uint32_t kCounterAuthenticated = 0x10;
constexpr uint32_t kTimeAuthenticated = 0x20;
constexpr uint32_t kAppend = 0x40;
// Header (60 bytes in the authenticated format), name and data together
// within PcdMaxVariableSize, 0x400 by default.
constexpr size_t kRoomForNameAndData = 0x400 - 60;
constexpr size_t kCounterDescriptorBytes = 560;
constexpr size_t kTimeDescriptorLeast = 40;

bool Has(uint32_t attributes, uint32_t bits) { return (attributes & bits) == bits; }

// What a write answers before the store is consulted, or nullopt when it
// gets that far. `payload` is what remains of the data once a descriptor is
// taken off.
std::optional<Status> RefusedOnItsFace(uint32_t attributes, const std::vector<uint8_t>& bytes, WhichVariable which,
                                       size_t& payload) {
  payload = bytes.size();
  if (attributes > 0x7F) return kInvalidParameter;
  bool runtimeOnly = Has(attributes, kRuntimeAccess) && !Has(attributes, kBootServiceAccess);
  bool nonVolatileOnly = (attributes & ~kCounterAuthenticated) == kNonVolatile;
  if (runtimeOnly || nonVolatileOnly) return Has(attributes, kCounterAuthenticated) ? kUnsupported : kInvalidParameter;
  bool authenticated = (attributes & (kCounterAuthenticated | kTimeAuthenticated)) != 0;
  if (!authenticated && Has(attributes, kHardwareErrorRecord)) return kInvalidParameter;  // no error record space
  if (Has(attributes, kCounterAuthenticated | kTimeAuthenticated)) return kUnsupported;
  if (Has(attributes, kCounterAuthenticated)) {
    if (bytes.size() != kCounterDescriptorBytes) return kUnsupported;
    payload = 0;
  } else if (Has(attributes, kTimeAuthenticated)) {
    if (bytes.size() < kTimeDescriptorLeast) return kSecurityViolation;
    uint32_t certificate =
        uint32_t{bytes[16]} | uint32_t{bytes[17]} << 8 | uint32_t{bytes[18]} << 16 | uint32_t{bytes[19]} << 24;
    if (certificate < 24 || certificate > bytes.size() - 16) return kSecurityViolation;
    payload = bytes.size() - 16 - certificate;
  }
  size_t room = Has(attributes, kHardwareErrorRecord) ? 0x8000 - 60 : kRoomForNameAndData;
  if (NameBytes(which) + payload > room) return kInvalidParameter;
  return std::nullopt;
}

bool NoAccess(uint32_t attributes) { return (attributes & (kBootServiceAccess | kRuntimeAccess)) == 0; }

// Every refusal of a write, in upstream's order: the attributes on their
// face, then against the variable as it stands, then AuthVariableLib, which
// finds no signature it could accept.
std::optional<Status> Refused(const StoreModel& store, const std::optional<StoredVariable>& variable,
                              uint32_t attributes, const std::vector<uint8_t>& bytes, WhichVariable which,
                              Writer writer, size_t& payload) {
  bool atRuntime = store.atRuntime;
  if (std::optional<Status> refused = RefusedOnItsFace(attributes, bytes, which, payload)) return refused;
  // VarCheckLib, after End of DXE: a read-only variable refuses every
  // untrusted write, to create, rewrite or delete it.
  if (writer == Writer::kUntrusted && store.endOfDxe && which == WhichVariable::kRecord && store.recordReadOnly) {
    return kWriteProtected;
  }
  if (variable && atRuntime && !Has(variable->attributes, kRuntimeAccess)) return kWriteProtected;
  if (variable && attributes != 0 && (attributes & ~kAppend) != variable->attributes) return kInvalidParameter;
  if (Has(attributes, kCounterAuthenticated)) return kUnsupported;     // AuthVariableLib takes no counter-based writes
  if (Has(attributes, kTimeAuthenticated)) return kSecurityViolation;  // nor an unsigned time-based one
  return std::nullopt;
}

// A write to a variable that exists, once nothing refused it.
Status UpdateExisting(std::optional<StoredVariable>& variable, uint32_t attributes, std::vector<uint8_t> bytes,
                      size_t payload, WhichVariable which, bool atRuntime, bool& flashWritten) {
  bool append = Has(attributes, kAppend);
  bool volatileVariable = !Has(variable->attributes, kNonVolatile);
  if (atRuntime && volatileVariable) return kWriteProtected;
  if ((payload == 0 && !append) || NoAccess(attributes)) {
    // A variable of no attributes only a damaged flash part holds: its
    // deletion writes the flash.
    flashWritten = !volatileVariable || variable->attributes == 0;
    variable.reset();
    return kSuccess;
  }
  // The same data again: nothing to write.
  if (!append && bytes == variable->bytes) return kSuccess;
  if (append && variable->bytes.size() + bytes.size() + 60 + NameBytes(which) + 2 > 0x400) return kInvalidParameter;
  if (append) bytes.insert(bytes.begin(), variable->bytes.begin(), variable->bytes.end());
  variable = StoredVariable{attributes & ~kAppend, std::move(bytes)};
  flashWritten = !volatileVariable;
  return kSuccess;
}

// A write of a variable that is not there, once nothing refused it.
Status Create(std::optional<StoredVariable>& variable, uint32_t attributes, std::vector<uint8_t> bytes, size_t payload,
              bool atRuntime, bool& flashWritten) {
  bool append = Has(attributes, kAppend);
  // Appending nothing to nothing.
  if (payload == 0 && append) return kSuccess;
  // Nothing to delete.
  if (payload == 0 || NoAccess(attributes)) return kNotFound;
  // At runtime only non-volatile variables with runtime access are created.
  if (atRuntime && !Has(attributes, kNonVolatile | kRuntimeAccess)) return kInvalidParameter;
  variable = StoredVariable{attributes & ~kAppend, std::move(bytes)};
  flashWritten = Has(attributes, kNonVolatile);
  return kSuccess;
}

}  // namespace

Status ReadVariableInPlace(StoreModel& store, WhichVariable which, size_t capacity, uint8_t* buffer, size_t& size,
                           uint32_t& attributes) {
  size = 0;
  attributes = 0;
  if (FaultFires(store.getFaults)) return kDeviceError;
  Status status = kSuccess;
  const std::optional<StoredVariable>& variable = store.*Slot(which);
  // At runtime, variables without runtime access are not there to read.
  if (!variable || (store.atRuntime && !Has(variable->attributes, kRuntimeAccess))) {
    status = kNotFound;
  } else if (variable->bytes.size() > capacity) {
    status = kBufferTooSmall;
  } else {
    std::copy(variable->bytes.begin(), variable->bytes.end(), buffer);
    size = variable->bytes.size();
    attributes = variable->attributes;
  }
  CountSuccess(store.getFaults, status);
  return status;
}

ReadAnswer ReadVariable(StoreModel store, WhichVariable which, size_t capacity) {
  ReadAnswer answer;
  // As large as the read can deliver, and no larger.
  const std::optional<StoredVariable>& variable = store.*Slot(which);
  answer.bytes.resize(variable ? std::min(capacity, variable->bytes.size()) : 0);
  size_t size = 0;
  answer.status = ReadVariableInPlace(store, which, capacity, answer.bytes.data(), size, answer.attributes);
  answer.bytes.resize(size);
  answer.store = std::move(store);
  return answer;
}

WriteAnswer WriteVariable(StoreModel store, WhichVariable which, uint32_t attributes, std::vector<uint8_t> bytes,
                          Writer writer) {
  WriteAnswer answer;
  std::optional<StoredVariable>& variable = store.*Slot(which);
  size_t payload = 0;
  if (FaultFires(store.setFaults)) {
    answer.status = kDeviceError;
  } else if (std::optional<Status> refused = Refused(store, variable, attributes, bytes, which, writer, payload)) {
    answer.status = *refused;
  } else if (variable) {
    answer.status =
        UpdateExisting(variable, attributes, std::move(bytes), payload, which, store.atRuntime, answer.flashWritten);
  } else {
    answer.status = Create(variable, attributes, std::move(bytes), payload, store.atRuntime, answer.flashWritten);
  }
  CountSuccess(store.setFaults, answer.status);
  answer.store = std::move(store);
  return answer;
}

StoreModel ResetStore(StoreModel store) {
  for (std::optional<StoredVariable>* variable : {&store.securityStatus, &store.record}) {
    // A variable of no attributes only a damaged flash part holds; it stays.
    if (*variable && (*variable)->attributes != 0 && !Has((*variable)->attributes, kNonVolatile)) variable->reset();
  }
  store.atRuntime = false;
  store.endOfDxe = false;
  store.recordReadOnly = false;
  return store;
}

}  // namespace tessaloran::model
