// The package's public headers as a Linux program reads them: the function
// numbers, the result bits, the register convention's signature and port,
// and the two variables' names, GUIDs and record layout, all from the
// headers themselves. They are written for EDK II builds, so the few UEFI
// base types and macros they use are given here first, with the meaning the
// UEFI specification gives them.
#pragma once

#include <cstddef>
#include <cstdint>

using UINT8 = uint8_t;
using UINT16 = uint16_t;
using UINT32 = uint32_t;
using UINT64 = uint64_t;
using UINTN = uint64_t;  // x86-64 only: the register convention is an x86 one
using INTN = int64_t;
using BOOLEAN = uint8_t;
using CHAR16 = char16_t;
using EFI_STATUS = UINTN;
using VOID = void;

struct EFI_GUID {
  UINT32 Data1;
  UINT16 Data2;
  UINT16 Data3;
  UINT8 Data4[8];
};

#define IN
#define OUT
#define OPTIONAL
#define CONST const
#define STATIC static
// The headers declare the dispatcher's function types; a Linux program never
// calls them, so their calling convention does not matter here.
#define EFIAPI

#define BIT0 0x00000001U
#define BIT1 0x00000002U
#define BIT28 0x10000000U
#define BIT29 0x20000000U
#define BIT30 0x40000000U
#define BIT31 0x80000000U

#define SIGNATURE_16(A, B) ((A) | ((B) << 8))
#define SIGNATURE_32(A, B, C, D) (SIGNATURE_16(A, B) | (SIGNATURE_16(C, D) << 16))
#define SIGNATURE_64(A, B, C, D, E, F, G, H) \
  (SIGNATURE_32(A, B, C, D) | (static_cast<UINT64>(SIGNATURE_32(E, F, G, H)) << 32))

#define STATIC_ASSERT static_assert
#define OFFSET_OF(Type, Field) offsetof(Type, Field)

extern "C" {
#include <Guid/FpConfigVariable.h>
#include <Guid/SecurityStatusVariable.h>
#include <Protocol/SmiFunctionDispatch.h>
#include <TessaloranSmiFunctions.h>
}

namespace tessaloran::os {

// The UEFI specification's EFI_STATUS values that a call can hand back.
inline constexpr EFI_STATUS kErrorBit = UINT64{1} << 63;
inline constexpr EFI_STATUS kEfiSuccess = 0;
inline constexpr EFI_STATUS kEfiDeviceError = kErrorBit | 7;
inline constexpr EFI_STATUS kEfiNotFound = kErrorBit | 14;
inline constexpr EFI_STATUS kEfiAccessDenied = kErrorBit | 15;
inline constexpr EFI_STATUS kEfiAlreadyStarted = kErrorBit | 20;

// "SMIFCALL" as RBX carries it: 0x4C4C414346494D53.
inline constexpr UINT64 kCallSignature = SMI_FUNCTION_CALL_SIGNATURE;
static_assert(kCallSignature == 0x4C4C414346494D53ULL, "the signature is the bytes of \"SMIFCALL\", little-endian");

// PcdSmiFunctionSwSmiValue's default in TessaloranPkg.dec.
inline constexpr UINT8 kDefaultSwSmiValue = 0xE6;

}  // namespace tessaloran::os
