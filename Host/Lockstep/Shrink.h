// Shortening a sequence that makes the driver and the model part ways, so
// that the replay shows only what it takes.
#pragma once

#include <functional>
#include <vector>

#include "ModelCalls.h"

namespace tessaloran::lockstep {

using DivergesWhenRun = std::function<bool(const std::vector<model::Call>&)>;

// Drops runs of calls, long ones first, for as long as what is left still
// diverges; `diverges` runs a candidate from scratch. The result diverges
// and no single call can be dropped from it.
std::vector<model::Call> ShrinkDivergingSequence(std::vector<model::Call> sequence, const DivergesWhenRun& diverges);

}  // namespace tessaloran::lockstep
