// The scenario commands of an operating system's caller: raise, the
// registers every CPU of one SMI gets back, and os, tessaloran-smi's command
// lines run on the platform at OS runtime. Their structs are alternatives of
// ScenarioCommand; their rows of the command table call these parsers.
#pragma once

#include "ScenarioArguments.h"
#include "ScenarioCommand.h"

namespace tessaloran::sim {

ScenarioCommand ParseRaise(ScenarioArguments& args);
ScenarioCommand ParseOs(ScenarioArguments& args);

// The help rows' texts.
extern const char* const kRaiseUsage;
extern const char* const kRaiseSummary;
extern const char* const kRaisePrints;
extern const char* const kOsUsage;
extern const char* const kOsSummary;
extern const char* const kOsPrints;

}  // namespace tessaloran::sim
