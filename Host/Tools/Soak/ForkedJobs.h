// Soak jobs in child processes: the simulated platform is one per process,
// so parallel jobs need processes, not threads. Each child sends its outcome
// back through a pipe.
#pragma once

#include <vector>

#include "SoakJob.h"

namespace tessaloran::soak {

// Runs plans[i] in child i and collects the outcomes in order. A child that
// dies without answering comes back as a divergence naming its job.
std::vector<SoakOutcome> RunInChildren(const std::vector<SoakPlan>& plans);

}  // namespace tessaloran::soak
