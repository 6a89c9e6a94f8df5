// Soak jobs in child processes: the simulated platform is one per process,
// so parallel jobs need processes, not threads. Each child sends its outcome
// back through a pipe.
#pragma once

#include <vector>

#include "SoakJob.h"

namespace tessaloran::soak {

// Runs plans[i] in child i and collects the outcomes in order. A child that
// dies without answering comes back as a divergence naming its job.
//
// A stop (StopSignals.h) reaches every child: the parent passes a signal it
// caught on to them, and a child whose parent dies is sent SIGTERM by the
// kernel. Each child then ends after its current sequence and answers with
// what it ran, so no child outlives the run.
std::vector<SoakOutcome> RunInChildren(const std::vector<SoakPlan>& plans);

}  // namespace tessaloran::soak
