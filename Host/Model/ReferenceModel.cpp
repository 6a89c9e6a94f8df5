#include "ReferenceModel.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <functional>
#include <utility>

#include "KeyPermutation.h"
#include "Overloaded.h"
#include "StoreBehaviour.h"

namespace tessaloran::model {
namespace {

// The record as the driver understands it after a successful read: the read
// lands in a zeroed six-byte buffer, so a five-byte record reads its missing
// Encoding byte as 0 (plain), and only `size` bytes go back when it is
// written.
struct RecordImage {
  uint32_t plainKey = 0;
  uint8_t flags = 0;
  uint8_t encoding = 0;
  size_t size = 0;
  uint32_t attributes = 0;
};

// A read as it lands in the driver's buffer, zeroed beforehand; the largest
// the driver reads is the record.
static_assert(kStatusReadSize <= kRecordReadSize);
struct Read {
  Status status = kSuccess;
  std::array<uint8_t, kRecordReadSize> bytes{};
  size_t size = 0;  // the bytes the read delivered
  uint32_t attributes = 0;
};

// A read of the record succeeds only when the store answered without error
// and the record holds at least the key and Flags.
bool RecordRead(const Read& read) { return !IsError(read.status) && read.size >= kRecordMinimumSize; }

RecordImage Understand(const Read& read) {
  const std::array<uint8_t, kRecordReadSize>& buffer = read.bytes;
  RecordImage image;
  uint32_t stored = 0;
  for (size_t i = 0; i < kKeyBytes; ++i) stored |= uint32_t{buffer[i]} << (8 * i);
  image.encoding = buffer[kEncodingAt];
  image.plainKey = TranslateKey(stored, image.encoding);
  image.flags = buffer[kFlagsAt];
  image.size = read.size;
  image.attributes = read.attributes;
  return image;
}

std::vector<uint8_t> StoredForm(const RecordImage& image) {
  uint32_t stored = TranslateKey(image.plainKey, image.encoding);
  std::array<uint8_t, kRecordReadSize> buffer = {static_cast<uint8_t>(stored),
                                                 static_cast<uint8_t>(stored >> 8),
                                                 static_cast<uint8_t>(stored >> 16),
                                                 static_cast<uint8_t>(stored >> 24),
                                                 image.flags,
                                                 image.encoding};
  return std::vector<uint8_t>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(image.size));
}

// One call in progress: the world as it stands, and what has been seen so far.
class Run {
 public:
  explicit Run(World&& before) { outcome_.after = std::move(before); }

  World& Now() { return outcome_.after; }
  ServiceModel& Service() { return outcome_.after.service; }
  Outcome Finish() { return std::move(outcome_); }
  Outcome& Out() { return outcome_; }

  // The store is read where it stands and the bytes land in the call's own
  // buffer: a soak reads at nearly every step.
  Read ReadInto(WhichVariable which, size_t capacity) {
    ++outcome_.gets;
    Read read;
    assert(capacity <= read.bytes.size());
    read.status =
        ReadVariableInPlace(outcome_.after.store, which, capacity, read.bytes.data(), read.size, read.attributes);
    return read;
  }

  Status WriteRecord(const RecordImage& image) {
    ++outcome_.sets;
    std::vector<uint8_t> bytes = StoredForm(image);
    WriteAnswer answer =
        WriteVariable(std::move(outcome_.after.store), WhichVariable::kRecord, image.attributes, bytes);
    outcome_.after.store = std::move(answer.store);
    if (answer.flashWritten) ++outcome_.flashWrites;
    outcome_.writes.push_back(WriteSeen{image.attributes, std::move(bytes), answer.status});
    return answer.status;
  }

  // Read, change, write back. `change` runs only after a successful read of
  // a record that can be written back without deleting it: one with
  // attributes.
  Status UpdateRecord(const std::function<void(RecordImage&)>& change) {
    Read read = ReadInto(WhichVariable::kRecord, kRecordReadSize);
    if (!RecordRead(read) || read.attributes == 0) return kDeviceError;
    RecordImage image = Understand(read);
    change(image);
    return IsError(WriteRecord(image)) ? kDeviceError : kSuccess;
  }

 private:
  Outcome outcome_;
};

// The driver's start, once the core has dispatched it.
void LoadDriver(Run& run, const BootCall& call) {
  World& world = run.Now();
  // The depex waits for both protocols; the entry point looks the
  // dispatcher up first and fails with the status of a failed lookup.
  if (!call.dispatcherPresent || !call.variableServicePresent) {
    if (call.depexIgnored) {
      run.Out().status = kNotFound;
      return;
    }
    if (!call.dispatcherPresent) run.Out().waitingFor.emplace_back("gSmiFunctionDispatchProtocolGuid");
    if (!call.variableServicePresent) run.Out().waitingFor.emplace_back("gEfiSmmVariableProtocolGuid");
    run.Out().status = kNotStarted;
    return;
  }
  Read status = run.ReadInto(WhichVariable::kSecurityStatus, kStatusReadSize);
  if (IsError(status.status)) {
    run.Out().status = kUnsupported;
    return;
  }
  // A status of no bytes leaves the zeroed byte as it was.
  world.service.enabled = status.size > 0 && status.bytes[0] == 1;

  Read read = run.ReadInto(WhichVariable::kRecord, kRecordReadSize);
  if (RecordRead(read)) {
    RecordImage image = Understand(read);
    world.service.locked = (image.flags & kLockedBit) != 0;
    world.service.secondary = (image.flags & kSecondaryBit) != 0;
    if (world.service.locked) world.service.key = image.plainKey;
    // A record the load read is made read-only to untrusted writers, where
    // the variable service offers the variable check protocol.
    world.store.recordReadOnly = call.varCheckPresent;
  }
  world.registered = kOfferedFunctions;
  run.Out().status = kSuccess;
}

// A reset, the SMM driver dispatch, then End of DXE, after which the
// variable service's checks apply.
void Boot(Run& run, const BootCall& call) {
  World& world = run.Now();
  world.store = ResetStore(std::move(world.store));
  world.service = ServiceModel{};
  world.registered.clear();
  LoadDriver(run, call);
  run.Now().store.endOfDxe = true;
}

// The lock services answer with a Result of their own.
void SetLock(Run& run, const SmiCall& call) {
  Outcome& out = run.Out();
  ServiceModel& service = run.Service();
  out.result = 0;
  if (!service.enabled) {
    out.result = kAnswerUnavailable;
  } else if (service.locked) {
    out.result = kAnswerLocked;
  } else {
    service.locked = true;
    service.key = call.argument;
    uint32_t key = call.argument;
    out.status = run.UpdateRecord([key](RecordImage& image) {
      image.flags |= kLockedBit;
      image.plainKey = key;
    });
  }
}

void ReleaseLock(Run& run, const SmiCall& call) {
  Outcome& out = run.Out();
  out.result = 0;
  if (!run.Service().enabled) {
    out.result = kAnswerUnavailable;
    return;
  }
  if (!run.Service().locked) {
    out.result = kAnswerNotLocked;
    return;
  }
  // The key that releases is the record's, which replaces the held one.
  Read first = run.ReadInto(WhichVariable::kRecord, kRecordReadSize);
  if (!RecordRead(first)) {
    out.status = kDeviceError;
    return;
  }
  run.Service().key = Understand(first).plainKey;
  if (run.Service().key != call.argument) {
    out.result = kAnswerKeyMismatch;
    return;
  }
  // The state clears once the second read has succeeded, before the write.
  out.status = run.UpdateRecord([&run](RecordImage& image) {
    image.flags = static_cast<uint8_t>(image.flags & ~kLockedBit);
    image.plainKey = 0;
    run.Service().locked = false;
    run.Service().key = 0;
  });
}

void QueryLock(Run& run) {
  Outcome& out = run.Out();
  const ServiceModel& service = run.Service();
  out.result = !service.enabled ? kAnswerUnavailable : service.locked ? kAnswerLocked : 0;
}

// The secondary-flag services only ever add the unavailable answer.
void MoveSecondaryFlag(Run& run, const SmiCall& call, bool wanted) {
  Outcome& out = run.Out();
  ServiceModel& service = run.Service();
  out.result = call.result;
  if (!service.enabled) {
    out.result |= kAnswerUnavailable;
    return;
  }
  if (service.secondary == wanted) return;
  service.secondary = wanted;
  out.status = run.UpdateRecord([wanted](RecordImage& image) {
    image.flags = static_cast<uint8_t>(wanted ? image.flags | kSecondaryBit : image.flags & ~kSecondaryBit);
  });
}

void Smi(Run& run, const SmiCall& call) {
  if (!DispatcherServes(call.entry, run.Now().mmCore)) return;
  const std::vector<uint64_t>& registered = run.Now().registered;
  if (std::find(registered.begin(), registered.end(), call.function) == registered.end()) return;
  run.Out().answered = true;
  run.Out().status = kSuccess;
  switch (call.function) {
    case kSetLockFunction:
      SetLock(run, call);
      break;
    case kReleaseLockFunction:
      ReleaseLock(run, call);
      break;
    case kQueryLockFunction:
      QueryLock(run);
      break;
    case kSetSecondaryFunction:
      MoveSecondaryFlag(run, call, true);
      break;
    case kClearSecondaryFunction:
      MoveSecondaryFlag(run, call, false);
      break;
    default:
      break;
  }
}

}  // namespace

bool DispatcherServes(const SmiEntry& entry, MmCore core) {
  if (entry.way == SmiEntry::Way::kCommunication) {
    return entry.callGuid && entry.payloadSize >= kCommunicatePayloadSize &&
           (core == MmCore::kStandalone || entry.memory != SmiEntry::Memory::kBootServicesData);
  }
  return entry.swSmiValue == kSmiFunctionSwSmiValue && entry.signature && !entry.secondCaller;
}

Outcome Step(World before, const Call& call) {
  Run run(std::move(before));
  std::visit(Overloaded{
                 [&](const BootCall& boot) { Boot(run, boot); },
                 [&](const SmiCall& smi) { Smi(run, smi); },
                 [&](const PutStatusCall& put) {
                   StoreModel& store = run.Now().store;
                   store.securityStatus.reset();
                   if (put.bytes) store.securityStatus = StoredVariable{kUsualAttributes, *put.bytes};
                 },
                 [&](const PutRecordCall& put) {
                   StoreModel& store = run.Now().store;
                   store.record.reset();
                   if (put.bytes) store.record = StoredVariable{put.attributes, *put.bytes};
                 },
                 [&](const ExitBootServicesCall&) { run.Now().store.atRuntime = true; },
                 [&](const OsWriteCall& write) {
                   WhichVariable which = write.record ? WhichVariable::kRecord : WhichVariable::kSecurityStatus;
                   WriteAnswer answer =
                       WriteVariable(std::move(run.Now().store), which, write.bytes ? write.attributes : 0,
                                     write.bytes.value_or(std::vector<uint8_t>{}), Writer::kUntrusted);
                   run.Now().store = std::move(answer.store);
                   run.Out().status = answer.status;
                   if (answer.flashWritten) ++run.Out().flashWrites;
                 },
                 [&](const PlanFaultsCall& plan) {
                   StoreModel& store = run.Now().store;
                   (plan.operation == StoreOperation::kGet ? store.getFaults : store.setFaults) =
                       FaultPlan{plan.after, plan.count};
                 },
             },
             call);
  return run.Finish();
}

}  // namespace tessaloran::model
