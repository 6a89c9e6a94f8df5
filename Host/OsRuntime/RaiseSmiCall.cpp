// The host's version of tessaloran-smi's one routine that touches the
// hardware, in place of OsRuntime/Linux/TessaloranSmi/RaiseSmiCall.S: the
// same registers reach the simulated CPU the program is pinned to, whose
// write to the simulated APM control port raises the SMI.
#include "RaiseSmiCall.h"

#include "SimulatedLinux.h"

extern "C" void RaiseSmiCall(SmiRegisters* registers) {
  // Outside a simulated run no chipset decodes the port: nothing happens,
  // and the registers read back as they were loaded.
  if (tessaloran::os_sim::SimulatedLinux* system = tessaloran::os_sim::SimulatedLinux::Running()) {
    system->Raise(*registers);
  }
}
