/*
 * Checks the driver's variable calls and the store around them against rules that need no model
 * outcome. One pass walks the tapped calls in order, pairing each record write with the latest
 * record read before it. Another compares snapshots taken before and after the calls, which shows
 * changes the call list alone would not. Each broken rule adds a finding, and checking goes on
 * where there is still something to compare.
 */
#include "Invariants.h"

#include <string>

#include "SimulatedPlatform.h"

namespace tessaloran::lockstep {
namespace {

// Byte offsets into the record's data, followed by the mask of the Flags bits a write may change.
constexpr size_t kFlagsAt = 4;
constexpr size_t kEncodingAt = 5;
constexpr uint8_t kMeaningfulFlags = 0x03;
constexpr unsigned kMostReadsPerSmi = 2;
constexpr unsigned kMostWritesPerSmi = 1;
constexpr size_t kRecordBuffer = 6;

// Name and GUID must both match; the same name under another GUID is a different variable.
bool IsRecord(const TappedCall& call) {
  return call.name == kFpConfigVariableName && call.guid == kFpConfigVariableGuid;
}
bool IsSecurityStatus(const TappedCall& call) {
  return call.name == kSecurityStatusVariableName && call.guid == kSecurityStatusVariableGuid;
}

// The size limit is tested first because it needs no read. Without a successful read there is
// nothing to compare with, so the remaining checks are skipped.
void CheckWriteAgainstRead(const TappedCall& write, const TappedCall* read, Findings& findings) {
  // More than the buffer holds can only come from past its end.
  if (write.size > kRecordBuffer) {
    findings.push_back("invariant: the record was written with " + std::to_string(write.size) +
                       " bytes from a six-byte buffer");
  }
  if (read == nullptr) {
    findings.push_back("invariant: the record was written without being read first");
    return;
  }
  if (EFI_ERROR(read->status)) {
    findings.push_back("invariant: the record was written after its read failed with " + StatusText(read->status));
    return;
  }
  if (write.size != read->size) {
    findings.push_back("invariant: write size " + std::to_string(write.size) + " differs from the size read " +
                       std::to_string(read->size));
  }
  if (write.attributes != read->attributes) {
    findings.push_back("invariant: write attributes " + HexWord(write.attributes) + " differ from those read " +
                       HexWord(read->attributes));
  }
  // Bits 0 and 1 are masked out: 0xA1 to 0xA2 passes, as both leave 0xA0, while 0xA1 to 0x21 is
  // reported. Data too short to hold the byte is passed over here.
  if (write.data.size() > kFlagsAt && read->data.size() > kFlagsAt &&
      (write.data[kFlagsAt] & ~kMeaningfulFlags) != (read->data[kFlagsAt] & ~kMeaningfulFlags)) {
    findings.push_back("invariant: Flags bits 2-7 changed from " + HexBytes({read->data[kFlagsAt]}) + " to " +
                       HexBytes({write.data[kFlagsAt]}));
  }
  if (write.data.size() > kEncodingAt && read->data.size() > kEncodingAt &&
      write.data[kEncodingAt] != read->data[kEncodingAt]) {
    findings.push_back("invariant: Encoding changed from " + HexBytes({read->data[kEncodingAt]}) + " to " +
                       HexBytes({write.data[kEncodingAt]}));
  }
}

// Two missing variables count as equal; the values are compared only when both exist.
bool SameVariable(const std::optional<Variable>& a, const std::optional<Variable>& b) {
  return a.has_value() == b.has_value() && (!a || *a == *b);
}

}  // namespace

void SnapshotVariables(const VariableService& store, DriverVariables& into) {
  auto refill = [&store](std::u16string_view name, const EFI_GUID& guid, std::optional<Variable>& variable) {
    // FindInto needs an object to fill, so a missing one is created first and dropped again if the
    // store has no such variable.
    if (!variable) variable.emplace();
    if (!store.FindInto(name, guid, *variable)) variable.reset();
  };
  refill(kSecurityStatusVariableName, kSecurityStatusVariableGuid, into.securityStatus);
  refill(kFpConfigVariableName, kFpConfigVariableGuid, into.record);
}

DriverVariables SurvivingReset(DriverVariables variables) {
  for (std::optional<Variable>* variable : {&variables.securityStatus, &variables.record}) {
    // Attributes 0x7 include the non-volatile bit and survive, 0x6 does not. A variable with
    // attributes of zero is kept as well.
    if (*variable && (*variable)->attributes != 0 && ((*variable)->attributes & EFI_VARIABLE_NON_VOLATILE) == 0) {
      variable->reset();
    }
  }
  return variables;
}

// The pointer to the last read points into `calls`, so it holds only while that list is unchanged.
void CheckVariableCalls(const std::vector<TappedCall>& calls, DriverPhase phase, Findings& findings) {
  const TappedCall* lastRecordRead = nullptr;
  unsigned reads = 0;
  unsigned writes = 0;
  for (const TappedCall& call : calls) {
    if (!IsRecord(call) && !IsSecurityStatus(call)) {
      findings.push_back("invariant: the driver called the store for a variable other than its two");
      continue;
    }
    if (call.operation == VariableOperation::kGet) {
      ++reads;
      // A failed read replaces an earlier good one, so a write after it is reported. Reads of the
      // security status count towards the total but never pair with a write.
      if (IsRecord(call)) lastRecordRead = &call;
      continue;
    }
    ++writes;
    if (IsSecurityStatus(call)) {
      findings.push_back("invariant: the driver wrote the security status variable");
      continue;
    }
    if (phase == DriverPhase::kLoad) findings.push_back("invariant: the driver wrote the record while loading");
    CheckWriteAgainstRead(call, lastRecordRead, findings);
  }
  // Both limits cover a whole SMI, so they are tested after the loop; a load has no limit on
  // reads.
  if (phase == DriverPhase::kSmi && (reads > kMostReadsPerSmi || writes > kMostWritesPerSmi)) {
    findings.push_back("invariant: one SMI made " + std::to_string(reads) + " reads and " + std::to_string(writes) +
                       " writes");
  }
}

void CheckVariablesKept(const DriverVariables& before, const DriverVariables& after,
                        const std::vector<TappedCall>& calls, Findings& findings) {
  if (!SameVariable(before.securityStatus, after.securityStatus)) {
    findings.push_back("invariant: the security status variable changed");
  }
  // The calls are searched as well, since a deletion followed by a new write would leave both
  // snapshots holding a record.
  for (const TappedCall& call : calls) {
    if (call.operation == VariableOperation::kSet && IsRecord(call) && (call.size == 0 || call.attributes == 0)) {
      findings.push_back("invariant: the driver wrote the record with no data or no attributes, which deletes it");
    }
  }
  // Only the record's presence is compared, because an SMI may rightly change its contents.
  if (before.record.has_value() != after.record.has_value()) {
    findings.push_back(std::string("invariant: the driver ") + (after.record ? "created" : "deleted") +
                       " the record variable");
  }
}

}  // namespace tessaloran::lockstep
