/** @file
  Host stand-in for BaseLib, as far as the modules reach it: StrLen, StrCmp,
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

namespace {
// Returns 16, one past the largest hexadecimal digit, for any other character, so StrHexToUint64S
// can use "< 16" as its loop test; the terminating null ends that loop the same way.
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
// Counts CHAR16 units, not bytes, and leaves out the terminator; String must be non-null and
// terminated.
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
  // Checking only FirstString for the terminator is enough: if SecondString ends first, the
  // characters differ and the loop stops there.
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

  // A string without digits is not an error: *Data becomes 0 and the result is RETURN_SUCCESS.
  String = SkipBlanks (String);
  while (*String == L'0') {
    String++;
  }

  *Data = 0;
  while ((*String >= L'0') && (*String <= L'9')) {
    // Tested before multiplying, since the product could wrap. With *Data at 1844674407370955161,
    // a next digit of 5 gives exactly MAX_UINT64 and passes, while 6 lowers the limit to
    // 1844674407370955160 and fails.
    if (*Data > (MAX_UINT64 - (UINT64)(*String - L'0')) / 10) {
      *Data = MAX_UINT64;
      // The end pointer stays on the digit that did not fit, not after the whole number.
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
  // Must be recorded before the zeros are skipped. "0x1F" and "00x1F" both give 31, but "x1F"
  // gives 0 with *EndPointer still at the original start, before any blanks.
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
    // For every digit the limit is 0x0FFFFFFFFFFFFFFF, so sixteen significant digits fit and a
    // seventeenth overflows.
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
  // Count must be below 64; C++ leaves larger shifts of a 64-bit value undefined.
  return Operand << Count;
}
}
