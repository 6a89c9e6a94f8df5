// Does the driver, as the platform saw it, agree with the model's outcome?
// Every check appends a line per disagreement, naming both sides.
#pragma once

#include <vector>

#include "Findings.h"
#include "Invariants.h"
#include "ModelCalls.h"
#include "SimulatedPlatform.h"

namespace tessaloran::lockstep {

void CompareBoot(const BootReport& report, const model::Outcome& expected, Findings& findings);
// The SMI's writes are the store's log from `firstWrite` on.
void CompareSmi(const SmiReport& report, const std::vector<VariableWrite>& log, size_t firstWrite,
                const model::Outcome& expected, Findings& findings);
// The variable service's answer to an OS write.
void CompareOsWrite(EFI_STATUS status, const model::Outcome& expected, Findings& findings);
// Service state and both variables, after any call.
// How many of the call's writes changed the non-volatile store: upstream
// answers a rewrite of the same data without a flash write.
void CompareFlashWrites(unsigned flashWrites, const model::Outcome& expected, Findings& findings);

// `held`: both variables as the store holds them after the call.
void CompareWorld(const SimulatedPlatform& platform, const DriverVariables& held, const model::World& expected,
                  Findings& findings);

}  // namespace tessaloran::lockstep
