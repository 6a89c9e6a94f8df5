/** @file
  Host stand-in for BaseLib, as far as the modules and the library instances
  reach it: SetJump and LongJump with the X64 context buffer they share
  (BaseLib's layout for X64: the registers the Microsoft x64 calling
  convention preserves, the return address, MXCSR, XMM6 to XMM15, and the
  shadow-stack pointer), string compare and number parsing of the
  safe-string functions, and 64-bit shifts.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef BASE_LIB_H_
#define BASE_LIB_H_

#include <Base.h>

#define RETURNS_TWICE  __attribute__((returns_twice))

typedef struct {
  UINT64    Rbx;
  UINT64    Rsp;
  UINT64    Rbp;
  UINT64    Rdi;
  UINT64    Rsi;
  UINT64    R12;
  UINT64    R13;
  UINT64    R14;
  UINT64    R15;
  UINT64    Rip;
  UINT64    MxCsr;
  UINT8     XmmBuffer[160];   ///< XMM6 to XMM15
  UINT64    Ssp;
} BASE_LIBRARY_JUMP_BUFFER;

#define BASE_LIBRARY_JUMP_BUFFER_ALIGNMENT  8

/**
  Saves the context of the caller in JumpBuffer.

  @param[out] JumpBuffer  The context buffer.

  @retval 0  The return from SetJump itself.
  @return The value given to LongJump, when it restored this context.
**/
RETURNS_TWICE
UINTN
EFIAPI
SetJump (
  OUT BASE_LIBRARY_JUMP_BUFFER  *JumpBuffer
  );

/**
  Restores the context JumpBuffer holds: SetJump returns a second time, with
  Value.

  @param[in] JumpBuffer  A context SetJump saved.
  @param[in] Value       What SetJump returns; not zero.
**/
VOID
EFIAPI
LongJump (
  IN BASE_LIBRARY_JUMP_BUFFER  *JumpBuffer,
  IN UINTN                     Value
  );

UINTN
EFIAPI
StrLen (
  IN CONST CHAR16  *String
  );

INTN
EFIAPI
StrCmp (
  IN CONST CHAR16  *FirstString,
  IN CONST CHAR16  *SecondString
  );

RETURN_STATUS
EFIAPI
StrDecimalToUint64S (
  IN  CONST CHAR16  *String,
  OUT       CHAR16  **EndPointer   OPTIONAL,
  OUT       UINT64  *Data
  );

RETURN_STATUS
EFIAPI
StrHexToUint64S (
  IN  CONST CHAR16  *String,
  OUT       CHAR16  **EndPointer   OPTIONAL,
  OUT       UINT64  *Data
  );

UINT64
EFIAPI
LShiftU64 (
  IN UINT64  Operand,
  IN UINTN   Count
  );

#endif
