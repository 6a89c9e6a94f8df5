#include "StoreBehaviour.h"

#include <optional>
#include <utility>

namespace tessaloran::model {
namespace {

std::optional<StoredVariable> StoreModel::*Slot(WhichVariable which) {
  return which == WhichVariable::kRecord ? &StoreModel::record : &StoreModel::securityStatus;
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

}  // namespace

ReadAnswer ReadVariable(StoreModel store, WhichVariable which, size_t capacity) {
  ReadAnswer answer;
  if (FaultFires(store.getFaults)) {
    answer.status = kDeviceError;
  } else {
    const std::optional<StoredVariable>& variable = store.*Slot(which);
    if (!variable) {
      answer.status = kNotFound;
    } else if (variable->bytes.size() > capacity) {
      answer.status = kBufferTooSmall;
    } else {
      answer.bytes = variable->bytes;
      answer.attributes = variable->attributes;
    }
    CountSuccess(store.getFaults, answer.status);
  }
  answer.store = std::move(store);
  return answer;
}

WriteAnswer WriteVariable(StoreModel store, WhichVariable which, uint32_t attributes, std::vector<uint8_t> bytes) {
  WriteAnswer answer;
  std::optional<StoredVariable>& variable = store.*Slot(which);
  if (FaultFires(store.setFaults)) {
    answer.status = kDeviceError;
  } else if (bytes.empty() || attributes == 0) {
    answer.status = variable ? kSuccess : kNotFound;
    variable.reset();
  } else {
    variable = StoredVariable{attributes, std::move(bytes)};
  }
  CountSuccess(store.setFaults, answer.status);
  answer.store = std::move(store);
  return answer;
}

}  // namespace tessaloran::model
