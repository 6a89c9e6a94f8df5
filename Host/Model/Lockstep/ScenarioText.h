// Sequences as scenario lines that `tessaloran-sim run` replays: status,
// record, fail, boot, smi, show. This is the one place that writes them.
#pragma once

#include <string>
#include <vector>

#include "ModelCalls.h"

namespace tessaloran::lockstep {

// One call as one line, without a line end. Calls the scenario language
// cannot say (a record of no bytes, a boot without the dispatcher or the
// variable service) come out as comment lines that say so.
std::string ScenarioLine(const model::Call& call);

// The whole sequence, one line each, ending with "show state" and
// "show record" so that a replay ends on what diverged.
std::string ScenarioScript(const std::vector<model::Call>& sequence);

}  // namespace tessaloran::lockstep
