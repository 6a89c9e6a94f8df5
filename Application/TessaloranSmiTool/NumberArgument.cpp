/** @file
  The numbers of the tool's command line: KEY, ARG, RESULT, FN, STATUS and
  the values of --cpu and --encoding.

  Caution: the command line is outside input. A number is taken only when
  every character of it is a digit of its radix and its value is in the
  range of what it sets; a key or Argument word must say its radix.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "TessaloranSmiToolInternal.h"

/**
  Tells whether a character is a digit in base 10 or base 16.

  @param[in] Char  The character.
  @param[in] Hex   Accept hexadecimal digits.

  @retval TRUE   Char is a digit.
  @retval FALSE  It is not.
**/
STATIC
BOOLEAN
IsDigitCharacter (
  IN CHAR16   Char,
  IN BOOLEAN  Hex
  )
{
  if ((Char >= L'0') && (Char <= L'9')) {
    return TRUE;
  }

  return (BOOLEAN)(Hex && (((Char >= L'a') && (Char <= L'f')) || ((Char >= L'A') && (Char <= L'F'))));
}

/**
  Reads a command-line number: decimal, or hexadecimal after 0x, nothing
  else around it.

  @param[in]  What     The argument's name, for the error line.
  @param[in]  Text     The argument.
  @param[in]  Maximum  The largest value accepted.
  @param[out] Value    The number.

  @retval EFI_SUCCESS            Value is set.
  @retval EFI_INVALID_PARAMETER  Text is no number in range; an error line was printed.
**/
EFI_STATUS
ParseNumber (
  IN  CONST CHAR16  *What,
  IN  CONST CHAR16  *Text,
  IN  UINT64        Maximum,
  OUT UINT64        *Value
  )
{
  EFI_STATUS    Status;
  BOOLEAN       Hex;
  CONST CHAR16  *Digits;
  CONST CHAR16  *Walker;
  CHAR16        *End;

  Hex    = (BOOLEAN)((Text[0] == L'0') && ((Text[1] == L'x') || (Text[1] == L'X')));
  Digits = Hex ? Text + 2 : Text;
  Status = (*Digits == L'\0') ? EFI_INVALID_PARAMETER : EFI_SUCCESS;
  for (Walker = Digits; !EFI_ERROR (Status) && (*Walker != L'\0'); Walker++) {
    if (!IsDigitCharacter (*Walker, Hex)) {
      Status = EFI_INVALID_PARAMETER;
    }
  }

  if (!EFI_ERROR (Status)) {
    Status = Hex ? StrHexToUint64S (Digits, &End, Value) : StrDecimalToUint64S (Digits, &End, Value);
  }

  if (EFI_ERROR (Status) || (*Value > Maximum)) {
    ErrorPrint (TEXT16 (L"TessaloranSmiTool: %s '%s' is not a number from 0 to 0x%lx\n"), What, Text, Maximum);
    return EFI_INVALID_PARAMETER;
  }

  return EFI_SUCCESS;
}

/**
  Reads a KEY or ARG argument: a 32-bit word, in hexadecimal after 0x, or a
  single decimal digit.

  A key is never shown back (record hides it), so a number that reads
  differently in decimal and in hexadecimal is refused rather than guessed:
  "lock 12345678" would otherwise set the key 0x00BC614E without a word.

  @param[in]  What  The argument's name, for the error line.
  @param[in]  Text  The argument.
  @param[out] Word  The word.

  @retval EFI_SUCCESS            Word is set.
  @retval EFI_INVALID_PARAMETER  Text is no 32-bit number, or has no radix; an
                                 error line was printed.
**/
EFI_STATUS
ParseWord (
  IN  CONST CHAR16  *What,
  IN  CONST CHAR16  *Text,
  OUT UINT32        *Word
  )
{
  EFI_STATUS  Status;
  UINT64      Value;
  BOOLEAN     Hex;

  Value  = 0;
  Status = ParseNumber (What, Text, MAX_UINT32, &Value);
  Hex    = (BOOLEAN)((Text[0] == L'0') && ((Text[1] == L'x') || (Text[1] == L'X')));
  if (!EFI_ERROR (Status) && !Hex && (StrLen (Text) > 1)) {
    ErrorPrint (
      TEXT16 (
        L"TessaloranSmiTool: %s '%s' has no radix: write it in hexadecimal after 0x"
        L" (0x%s; the decimal %s is 0x%08x)\n"
        ),
      What,
      Text,
      Text,
      Text,
      (UINT32)Value
      );
    Status = EFI_INVALID_PARAMETER;
  }

  *Word = (UINT32)Value;
  return Status;
}
