// An SMI function call raised on the simulated platform the way its
// model::SmiEntry says: a CPU's registers and the APM control port, or an MM
// communication buffer. Besides the answer, it checks what the dispatcher's
// interface header promises the caller whatever the driver does: a call it
// does not serve leaves the registers or the buffer alone, two callers in
// one SMI are each refused with EFI_ACCESS_DENIED and their own Result, a
// number with no handler comes back EFI_NOT_FOUND with the Result unchanged.
#pragma once

#include "Findings.h"
#include "ModelCalls.h"
#include "SimulatedPlatform.h"

namespace tessaloran::lockstep {

// The CPUs of the bench's platform: enough for a second caller.
inline constexpr size_t kLockstepCpus = 2;

SmiReport RaiseByEntry(SimulatedPlatform& platform, const model::SmiCall& call, Findings& findings);

}  // namespace tessaloran::lockstep
