/** @file
  Host stand-in for BaseLib, as far as the modules and the library instances
  reach it.

  SetJump and LongJump on X64, which the entry point list of every driver
  image runs (ExitDriver leaves through LongJump). Both follow the Microsoft
  x64 calling convention of EFIAPI: the buffer comes in RCX, the value in
  RDX. No shadow stack is in use on the host, so the saved shadow-stack
  pointer is 0 and LongJump does not unwind one.

  StrLen, StrCmp,
  the safe-string number parsers with upstream's rules (leading blanks and
  zeros skipped, "0x" before hexadecimal digits, parsing stops at the first
  other character, RETURN_UNSUPPORTED and MAX_UINT64 on overflow), and
  LShiftU64.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

extern "C" {
#include <Base.h>
#include <Library/BaseLib.h>
}

#include "LibraryInstances.h"

//
// The assembly below writes the buffer at these offsets.
//
static_assert (__builtin_offsetof (BASE_LIBRARY_JUMP_BUFFER, Rsp) == 0x08, "X64 jump buffer layout");
static_assert (__builtin_offsetof (BASE_LIBRARY_JUMP_BUFFER, Rip) == 0x48, "X64 jump buffer layout");
static_assert (__builtin_offsetof (BASE_LIBRARY_JUMP_BUFFER, MxCsr) == 0x50, "X64 jump buffer layout");
static_assert (__builtin_offsetof (BASE_LIBRARY_JUMP_BUFFER, XmmBuffer) == 0x58, "X64 jump buffer layout");
static_assert (__builtin_offsetof (BASE_LIBRARY_JUMP_BUFFER, Ssp) == 0xF8, "X64 jump buffer layout");
static_assert (sizeof (BASE_LIBRARY_JUMP_BUFFER) == 0x100, "X64 jump buffer layout");

extern "C" {
/**
  Saves the context of the caller in JumpBuffer.

  @param[out] JumpBuffer  The context buffer.

  @retval 0  The return from SetJump itself.
  @return The value given to LongJump, when it restored this context.
**/
__attribute__((naked))
UINTN
EFIAPI
SetJump (
  OUT BASE_LIBRARY_JUMP_BUFFER  *JumpBuffer
  )
{
  __asm__ (
    "movq    %rbx, 0x00(%rcx)\n\t"
    "leaq    8(%rsp), %rax\n\t"       // the caller's stack once SetJump has returned
    "movq    %rax, 0x08(%rcx)\n\t"
    "movq    %rbp, 0x10(%rcx)\n\t"
    "movq    %rdi, 0x18(%rcx)\n\t"
    "movq    %rsi, 0x20(%rcx)\n\t"
    "movq    %r12, 0x28(%rcx)\n\t"
    "movq    %r13, 0x30(%rcx)\n\t"
    "movq    %r14, 0x38(%rcx)\n\t"
    "movq    %r15, 0x40(%rcx)\n\t"
    "movq    (%rsp), %rax\n\t"        // where SetJump returns to
    "movq    %rax, 0x48(%rcx)\n\t"
    "movq    $0, 0x50(%rcx)\n\t"
    "stmxcsr 0x50(%rcx)\n\t"
    "movdqu  %xmm6, 0x58(%rcx)\n\t"
    "movdqu  %xmm7, 0x68(%rcx)\n\t"
    "movdqu  %xmm8, 0x78(%rcx)\n\t"
    "movdqu  %xmm9, 0x88(%rcx)\n\t"
    "movdqu  %xmm10, 0x98(%rcx)\n\t"
    "movdqu  %xmm11, 0xA8(%rcx)\n\t"
    "movdqu  %xmm12, 0xB8(%rcx)\n\t"
    "movdqu  %xmm13, 0xC8(%rcx)\n\t"
    "movdqu  %xmm14, 0xD8(%rcx)\n\t"
    "movdqu  %xmm15, 0xE8(%rcx)\n\t"
    "movq    $0, 0xF8(%rcx)\n\t"
    "xorl    %eax, %eax\n\t"
    "ret\n\t"
    );
}

/**
  Restores the context JumpBuffer holds: SetJump returns a second time, with
  Value.

  @param[in] JumpBuffer  A context SetJump saved.
  @param[in] Value       What SetJump returns; not zero.
**/
__attribute__((naked))
VOID
EFIAPI
LongJump (
  IN BASE_LIBRARY_JUMP_BUFFER  *JumpBuffer,
  IN UINTN                     Value
  )
{
  __asm__ (
    "movq    0x00(%rcx), %rbx\n\t"
    "movq    0x10(%rcx), %rbp\n\t"
    "movq    0x18(%rcx), %rdi\n\t"
    "movq    0x20(%rcx), %rsi\n\t"
    "movq    0x28(%rcx), %r12\n\t"
    "movq    0x30(%rcx), %r13\n\t"
    "movq    0x38(%rcx), %r14\n\t"
    "movq    0x40(%rcx), %r15\n\t"
    "ldmxcsr 0x50(%rcx)\n\t"
    "movdqu  0x58(%rcx), %xmm6\n\t"
    "movdqu  0x68(%rcx), %xmm7\n\t"
    "movdqu  0x78(%rcx), %xmm8\n\t"
    "movdqu  0x88(%rcx), %xmm9\n\t"
    "movdqu  0x98(%rcx), %xmm10\n\t"
    "movdqu  0xA8(%rcx), %xmm11\n\t"
    "movdqu  0xB8(%rcx), %xmm12\n\t"
    "movdqu  0xC8(%rcx), %xmm13\n\t"
    "movdqu  0xD8(%rcx), %xmm14\n\t"
    "movdqu  0xE8(%rcx), %xmm15\n\t"
    "movq    0x08(%rcx), %rsp\n\t"
    "movq    %rdx, %rax\n\t"
    "jmpq    *0x48(%rcx)\n\t"
    );
}
}

namespace {
UINTN
HexDigitValue (
  CHAR16  Char
  )
{
  if ((Char >= L'0') && (Char <= L'9')) {
    return (UINTN)Char - (UINTN)L'0';
  }

  if ((Char >= L'a') && (Char <= L'f')) {
    return (UINTN)Char - (UINTN)L'a' + 10;
  }

  if ((Char >= L'A') && (Char <= L'F')) {
    return (UINTN)Char - (UINTN)L'A' + 10;
  }

  return 16;
}

const CHAR16 *
SkipBlanks (
  const CHAR16  *String
  )
{
  while ((*String == L' ') || (*String == L'\t')) {
    String++;
  }

  return String;
}
}  // namespace

extern "C" {
UINTN
EFIAPI
StrLen (
  IN CONST CHAR16  *String
  )
{
  UINTN  Length;

  for (Length = 0; String[Length] != L'\0'; Length++) {
  }

  return Length;
}

INTN
EFIAPI
StrCmp (
  IN CONST CHAR16  *FirstString,
  IN CONST CHAR16  *SecondString
  )
{
  while ((*FirstString != L'\0') && (*FirstString == *SecondString)) {
    FirstString++;
    SecondString++;
  }

  return (INTN)*FirstString - (INTN)*SecondString;
}

RETURN_STATUS
EFIAPI
StrDecimalToUint64S (
  IN  CONST CHAR16  *String,
  OUT       CHAR16  **EndPointer   OPTIONAL,
  OUT       UINT64  *Data
  )
{
  if ((String == NULL) || (Data == NULL)) {
    return RETURN_INVALID_PARAMETER;
  }

  if (EndPointer != NULL) {
    *EndPointer = const_cast<CHAR16 *>(String);
  }

  String = SkipBlanks (String);
  while (*String == L'0') {
    String++;
  }

  *Data = 0;
  while ((*String >= L'0') && (*String <= L'9')) {
    if (*Data > (MAX_UINT64 - (UINT64)(*String - L'0')) / 10) {
      *Data = MAX_UINT64;
      if (EndPointer != NULL) {
        *EndPointer = const_cast<CHAR16 *>(String);
      }

      return RETURN_UNSUPPORTED;
    }

    *Data = *Data * 10 + (UINT64)(*String - L'0');
    String++;
  }

  if (EndPointer != NULL) {
    *EndPointer = const_cast<CHAR16 *>(String);
  }

  return RETURN_SUCCESS;
}

RETURN_STATUS
EFIAPI
StrHexToUint64S (
  IN  CONST CHAR16  *String,
  OUT       CHAR16  **EndPointer   OPTIONAL,
  OUT       UINT64  *Data
  )
{
  BOOLEAN  FoundLeadingZero;

  if ((String == NULL) || (Data == NULL)) {
    return RETURN_INVALID_PARAMETER;
  }

  if (EndPointer != NULL) {
    *EndPointer = const_cast<CHAR16 *>(String);
  }

  String           = SkipBlanks (String);
  FoundLeadingZero = (BOOLEAN)(*String == L'0');
  while (*String == L'0') {
    String++;
  }

  if ((*String == L'x') || (*String == L'X')) {
    if (!FoundLeadingZero) {
      *Data = 0;
      return RETURN_SUCCESS;
    }

    String++;
  }

  *Data = 0;
  while (HexDigitValue (*String) < 16) {
    if (*Data > ((MAX_UINT64 - HexDigitValue (*String)) >> 4)) {
      *Data = MAX_UINT64;
      if (EndPointer != NULL) {
        *EndPointer = const_cast<CHAR16 *>(String);
      }

      return RETURN_UNSUPPORTED;
    }

    *Data = (*Data << 4) + HexDigitValue (*String);
    String++;
  }

  if (EndPointer != NULL) {
    *EndPointer = const_cast<CHAR16 *>(String);
  }

  return RETURN_SUCCESS;
}

UINT64
EFIAPI
LShiftU64 (
  IN UINT64  Operand,
  IN UINTN   Count
  )
{
  return Operand << Count;
}
}
