/** @file
  The tool's answer lines: one SMI function call, its Result word decoded,
  and its status.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "TessaloranSmiToolInternal.h"

typedef struct {
  UINT32          Bit;
  CONST CHAR16    *Name;
} RESULT_BIT_NAME;

STATIC CONST RESULT_BIT_NAME  mResultBitNames[] = {
  { SMI_RESULT_UNAVAILABLE,  TEXT16 (L"UNAVAILABLE")  },
  { SMI_RESULT_LOCKED,       TEXT16 (L"LOCKED")       },
  { SMI_RESULT_NOT_LOCKED,   TEXT16 (L"NOT_LOCKED")   },
  { SMI_RESULT_KEY_MISMATCH, TEXT16 (L"KEY_MISMATCH") }
};

/**
  Prints the answer of one call on one line:

    Function 0x88 Result 0x40000000 LOCKED Status Success

  Result bits are named and joined by '|'; bits without a name follow as one
  hexadecimal word; a Result of 0 reads NONE.

  @param[in] Call  An answered call.
**/
VOID
PrintSmiAnswer (
  IN CONST SMI_FUNCTION_CALL  *Call
  )
{
  UINTN    Index;
  UINT32   Unnamed;
  BOOLEAN  First;

  Print (TEXT16 (L"Function 0x%02lx Result 0x%08x "), Call->FunctionNumber, Call->Result);

  Unnamed = Call->Result;
  First   = TRUE;
  for (Index = 0; Index < ARRAY_SIZE (mResultBitNames); Index++) {
    if ((Call->Result & mResultBitNames[Index].Bit) != 0) {
      Print (TEXT16 (L"%s%s"), First ? TEXT16 (L"") : TEXT16 (L"|"), mResultBitNames[Index].Name);
      Unnamed &= ~mResultBitNames[Index].Bit;
      First    = FALSE;
    }
  }

  if (Unnamed != 0) {
    Print (TEXT16 (L"%s0x%08x"), First ? TEXT16 (L"") : TEXT16 (L"|"), Unnamed);
  } else if (First) {
    Print (TEXT16 (L"NONE"));
  }

  Print (TEXT16 (L" Status %r\n"), Call->Status);
}
