// The package's public headers as a Linux program reads them: the function
// numbers, the result bits, the register convention's signature and port,
// the two variables' names, GUIDs and record layout, and the record library
// that encodes and decodes the key, all from the package itself. They are
// written for EDK II builds; Include/Uefi.h gives them the few UEFI base
// types and macros they use.
#pragma once

// The base types first: the package's headers do not include them.
// clang-format off
extern "C" {
#include "Include/Uefi.h"
#include <Guid/FpConfigVariable.h>
#include <Guid/SecurityStatusVariable.h>
#include <Library/FpConfigRecordLib.h>
#include <Protocol/SmiFunctionDispatch.h>
#include <TessaloranSmiFunctions.h>
}
// clang-format on

namespace tessaloran::os {

// The UEFI specification's EFI_STATUS values that a call can hand back.
inline constexpr EFI_STATUS kErrorBit = ENCODE_ERROR(0);
inline constexpr EFI_STATUS kEfiSuccess = EFI_SUCCESS;
inline constexpr EFI_STATUS kEfiDeviceError = EFI_DEVICE_ERROR;
inline constexpr EFI_STATUS kEfiNotFound = EFI_NOT_FOUND;
inline constexpr EFI_STATUS kEfiAccessDenied = EFI_ACCESS_DENIED;
inline constexpr EFI_STATUS kEfiAlreadyStarted = EFI_ALREADY_STARTED;

// "SMIFCALL" as RBX carries it: 0x4C4C414346494D53.
inline constexpr UINT64 kCallSignature = SMI_FUNCTION_CALL_SIGNATURE;
static_assert(kCallSignature == 0x4C4C414346494D53ULL, "the signature is the bytes of \"SMIFCALL\", little-endian");

// PcdSmiFunctionSwSmiValue's default in TessaloranPkg.dec.
inline constexpr UINT8 kDefaultSwSmiValue = 0xE6;

}  // namespace tessaloran::os
