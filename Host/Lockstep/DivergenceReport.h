// The write-up of a divergence: the shortest sequence that still shows it,
// what parted at which call, and the scenario lines that replay it.
#pragma once

#include <string>
#include <vector>

#include "Lockstep.h"
#include "ModelCalls.h"

namespace tessaloran::lockstep {

// Shrinks `sequence` (which diverged as `first` says) by re-running
// candidates on `bench`, then describes the shortest one found.
std::string DescribeDivergence(LockstepBench& bench, const std::vector<model::Call>& sequence, const Divergence& first);

}  // namespace tessaloran::lockstep
