// The reference model of the Tessaloran SMI services driver on its
// platform: a pure function from the world before a call to what the call
// does. It is built from the driver's documented behaviour, not from its
// code, so that running both side by side finds where either one strays.
#pragma once

#include "ModelCalls.h"
#include "ModelTypes.h"

namespace tessaloran::model {

// The world is taken by value: a caller done with it moves it in, and the
// call changes it in place rather than copying both variables.
Outcome Step(World before, const Call& call);

// Whether the SMI function dispatcher hands a call that came this way to the
// handler of its number, as its interface header documents: a CPU whose AL
// holds the software SMI value and whose RBX holds the signature, alone in
// its SMI; or a buffer for the call's GUID, with a whole payload, in memory
// that SMM may reach once it is locked (any memory under a Standalone MM
// core, which serves a copy). Any other way, no handler runs.
bool DispatcherServes(const SmiEntry& entry, MmCore core);

}  // namespace tessaloran::model
