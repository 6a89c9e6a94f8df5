// The EDK II and PI interfaces as the simulated platform sees them: the
// stand-in headers with C linkage, and value semantics for GUIDs.
#pragma once

extern "C" {
#include <Guid/PiSmmCommunicationRegionTable.h>
#include <PiSmm.h>
#include <Protocol/MmCommunication2.h>
#include <Protocol/SmiFunctionDispatch.h>
#include <Protocol/SmmAccess2.h>
#include <Protocol/SmmBase2.h>
#include <Protocol/SmmCpu.h>
#include <Protocol/SmmReadyToLock.h>
#include <Protocol/SmmSwDispatch2.h>
#include <Protocol/SmmVarCheck.h>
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
inline constexpr EFI_GUID kSmmVarCheckProtocolGuid = EDKII_SMM_VAR_CHECK_PROTOCOL_GUID;
inline constexpr EFI_GUID kSmiFunctionDispatchProtocolGuid = SMI_FUNCTION_DISPATCH_PROTOCOL_GUID;
inline constexpr EFI_GUID kSmiFunctionCommunicationGuid = SMI_FUNCTION_COMMUNICATION_GUID;
inline constexpr EFI_GUID kSmmCpuProtocolGuid = EFI_SMM_CPU_PROTOCOL_GUID;
inline constexpr EFI_GUID kSmmSwDispatch2ProtocolGuid = EFI_SMM_SW_DISPATCH2_PROTOCOL_GUID;
inline constexpr EFI_GUID kSmmReadyToLockProtocolGuid = EFI_SMM_READY_TO_LOCK_PROTOCOL_GUID;
inline constexpr EFI_GUID kMmCommunication2ProtocolGuid = EFI_MM_COMMUNICATION2_PROTOCOL_GUID;
inline constexpr EFI_GUID kPiSmmCommunicationRegionTableGuid = EDKII_PI_SMM_COMMUNICATION_REGION_TABLE_GUID;
inline constexpr EFI_GUID kSecurityStatusVariableGuid = SECURITY_STATUS_VARIABLE_GUID;
inline constexpr EFI_GUID kFpConfigVariableGuid = FP_CONFIG_VARIABLE_GUID;

}  // namespace tessaloran
