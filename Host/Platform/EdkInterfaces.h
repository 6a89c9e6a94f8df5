// The EDK II and PI interfaces as the simulated platform sees them: the
// stand-in headers with C linkage, and value semantics for GUIDs.
#pragma once

extern "C" {
#include <PiSmm.h>
#include <Protocol/SmiFunctionDispatch.h>
#include <Protocol/SmmAccess2.h>
#include <Protocol/SmmBase2.h>
#include <Protocol/SmmVariable.h>

#include "PackageGuids.h"
}

#include <tuple>

#include "EfiGuid.h"

namespace tessaloran {

// The GUIDs the platform publishes protocols and variables under.
inline constexpr EFI_GUID kSmmBase2ProtocolGuid = EFI_SMM_BASE2_PROTOCOL_GUID;
inline constexpr EFI_GUID kSmmAccess2ProtocolGuid = EFI_SMM_ACCESS2_PROTOCOL_GUID;
inline constexpr EFI_GUID kSmmVariableProtocolGuid = EFI_SMM_VARIABLE_PROTOCOL_GUID;
inline constexpr EFI_GUID kSmiFunctionDispatchProtocolGuid = SMI_FUNCTION_DISPATCH_PROTOCOL_GUID;
inline constexpr EFI_GUID kSecurityStatusVariableGuid = SECURITY_STATUS_VARIABLE_GUID;
inline constexpr EFI_GUID kFpConfigVariableGuid = FP_CONFIG_VARIABLE_GUID;

}  // namespace tessaloran
