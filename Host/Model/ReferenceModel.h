// The reference model of the Tessaloran SMI services driver on its
// platform: a pure function from the world before a call to what the call
// does. It is built from the driver's documented behaviour, not from its
// code, so that running both side by side finds where either one strays.
#pragma once

#include "ModelCalls.h"
#include "ModelTypes.h"

namespace tessaloran::model {

Outcome Step(const World& before, const Call& call);

}  // namespace tessaloran::model
