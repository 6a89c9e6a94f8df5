// Rules the driver keeps whatever the model says, checked from the variable
// calls it made during one boot or SMI and the store around them.
#pragma once

#include <optional>
#include <vector>

#include "Findings.h"
#include "VariableService.h"
#include "VariableTap.h"

namespace tessaloran::lockstep {

struct DriverVariables {
  std::optional<Variable> securityStatus;
  std::optional<Variable> record;
};

// Both variables as the store holds them, into `into`, whose buffers are
// refilled in place: the soak takes a snapshot before and after every step.
void SnapshotVariables(const VariableService& store, DriverVariables& into);

// What of them a platform reset leaves: volatile variables are lost.
DriverVariables SurvivingReset(DriverVariables variables);

enum class DriverPhase { kLoad, kSmi };

// Only the two variables are touched, only the record is written, never
// with more bytes than its six-byte buffer holds, each write follows a
// successful read of it in the same call (not one answered
// EFI_BUFFER_TOO_SMALL, though that read reports a size and attributes too)
// and hands back that read's size, attributes, Flags bits 2-7 and Encoding;
// a load writes nothing and an SMI reads at most twice and writes at most
// once.
void CheckVariableCalls(const std::vector<TappedCall>& calls, DriverPhase phase, Findings& findings);

// The security status never changes, the record neither appears nor
// disappears, and the driver never writes the record with no bytes or no
// attributes, which the store would take for a deletion.
void CheckVariablesKept(const DriverVariables& before, const DriverVariables& after,
                        const std::vector<TappedCall>& calls, Findings& findings);

}  // namespace tessaloran::lockstep
