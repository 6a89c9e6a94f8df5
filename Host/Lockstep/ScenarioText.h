// Sequences as scenario lines that `tessaloran-sim run` replays: status,
// record, fail, protocol, boot, exit-boot-services, smi, show. This is the
// one place that writes them.
#pragma once

#include <string>
#include <vector>

#include "ModelCalls.h"

namespace tessaloran::lockstep {

// One call as the line that replays it, without a line end; a boot without
// one of the driver's protocols takes a protocol line before it and one
// after it that restores the protocol. Calls the scenario language cannot
// say (a variable of no bytes, a record only a damaged store holds) come out
// as comment lines that say so.
std::string ScenarioLine(const model::Call& call);

// The whole sequence, one line each, ending with "show state" and
// "show record" so that a replay ends on what diverged.
std::string ScenarioScript(const std::vector<model::Call>& sequence);

}  // namespace tessaloran::lockstep
