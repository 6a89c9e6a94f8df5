// The traps a simulated SMM core puts in the boot services and runtime
// services tables once SMM code may no longer call through them. Every slot
// gets a function that reports the service by name ("gBS->LocateProtocol",
// "gRT->GetVariable") and answers EFI_UNSUPPORTED. Upstream has no such
// piece: on real firmware a call out of SMM runs whatever the operating
// system has put at the table's address; on the host each one is caught.
#pragma once

#include <string>

#include "EdkInterfaces.h"

namespace tessaloran {

// Where a trapped call is reported, with the service's name.
using CalloutReport = void (*)(const std::string& service);

// Puts a trap in every slot of both tables; each trapped call goes to
// `report`, the last one armed.
void ArmCalloutTraps(EFI_BOOT_SERVICES& boot, EFI_RUNTIME_SERVICES& runtime, CalloutReport report);

}  // namespace tessaloran
