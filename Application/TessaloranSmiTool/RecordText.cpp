/** @file
  The record's fields as the tool prints them: bytes in hexadecimal, the
  Flags byte and the Encoding byte decoded, on the record and provision
  commands' lines.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "TessaloranSmiToolInternal.h"

/**
  Prints bytes as one hexadecimal word, first byte first.

  @param[in] Data  The bytes.
  @param[in] Size  The number of bytes.
**/
VOID
PrintBytes (
  IN CONST UINT8  *Data,
  IN UINTN        Size
  )
{
  UINTN  Index;

  for (Index = 0; Index < Size; Index++) {
    Print (TEXT16 (L"%02X"), (UINT32)Data[Index]);
  }
}

/**
  Prints the record's Flags byte decoded: LOCKED, SECONDARY, further bits in
  hexadecimal, or NONE.

  @param[in] Flags  The Flags byte.
**/
VOID
PrintRecordFlags (
  IN UINT8  Flags
  )
{
  UINT8  Others;

  Print (TEXT16 (L"Flags 0x%02x "), (UINT32)Flags);
  Others = (UINT8)(Flags & ~(FP_CONFIG_FLAG_LOCKED | FP_CONFIG_FLAG_SECONDARY));
  if (Flags == 0) {
    Print (TEXT16 (L"NONE"));
  }

  if ((Flags & FP_CONFIG_FLAG_LOCKED) != 0) {
    Print (TEXT16 (L"LOCKED"));
  }

  if ((Flags & FP_CONFIG_FLAG_SECONDARY) != 0) {
    Print (TEXT16 (L"%sSECONDARY"), ((Flags & FP_CONFIG_FLAG_LOCKED) != 0) ? TEXT16 (L"|") : TEXT16 (L""));
  }

  if (Others != 0) {
    Print (TEXT16 (L"%s0x%02x"), (Others != Flags) ? TEXT16 (L"|") : TEXT16 (L""), (UINT32)Others);
  }
}

/**
  Prints the record's Encoding byte decoded.

  @param[in] Encoding  The Encoding byte.
**/
VOID
PrintRecordEncoding (
  IN UINT8  Encoding
  )
{
  CONST CHAR16  *Name;

  if (Encoding == FP_CONFIG_ENCODING_PLAIN) {
    Name = TEXT16 (L"PLAIN");
  } else if (Encoding == FP_CONFIG_ENCODING_PERMUTED) {
    Name = TEXT16 (L"PERMUTED");
  } else {
    Name = TEXT16 (L"UNKNOWN");
  }

  Print (TEXT16 (L" Encoding 0x%02x %s"), (UINT32)Encoding, Name);
}
