/** @file
  Host stand-in for UefiLib, as far as the modules reach it: Print and
  ErrorPrint format with PrintLib into a buffer of
  PcdUefiLibMaxPrintBufferSize characters (320, MdePkg's default; longer
  output is cut, as in firmware) and write it to gST->ConOut or gST->StdErr;
  EfiGetSystemConfigurationTable walks gST's configuration tables.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

extern "C" {
#include <Uefi.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
}

#include "PrintLib.h"

namespace {
constexpr UINTN  kMaxPrintBufferSize = 320;

UINTN
InternalPrint (
  CONST CHAR16                     *Format,
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *Console,
  VA_LIST                          Marker
  )
{
  CHAR16  Buffer[kMaxPrintBufferSize + 1];
  UINTN   Length;

  Length = UnicodeVSPrint (Buffer, sizeof (Buffer), Format, Marker);
  if ((Console != NULL) && (Length > 0)) {
    if (EFI_ERROR (Console->OutputString (Console, Buffer))) {
      return 0;
    }
  }

  return Length;
}

bool
SameGuid (
  const EFI_GUID  &First,
  const EFI_GUID  &Second
  )
{
  const UINT8  *A = reinterpret_cast<const UINT8 *>(&First);
  const UINT8  *B = reinterpret_cast<const UINT8 *>(&Second);

  for (UINTN Index = 0; Index < sizeof (EFI_GUID); Index++) {
    if (A[Index] != B[Index]) {
      return false;
    }
  }

  return true;
}
}  // namespace

extern "C" {
UINTN
EFIAPI
Print (
  IN CONST CHAR16  *Format,
  ...
  )
{
  VA_LIST  Marker;
  UINTN    Length;

  VA_START (Marker, Format);
  Length = InternalPrint (Format, gST->ConOut, Marker);
  VA_END (Marker);
  return Length;
}

UINTN
EFIAPI
ErrorPrint (
  IN CONST CHAR16  *Format,
  ...
  )
{
  VA_LIST  Marker;
  UINTN    Length;

  VA_START (Marker, Format);
  Length = InternalPrint (Format, gST->StdErr, Marker);
  VA_END (Marker);
  return Length;
}

EFI_STATUS
EFIAPI
EfiGetSystemConfigurationTable (
  IN  EFI_GUID  *TableGuid,
  OUT VOID      **Table
  )
{
  UINTN  Index;

  *Table = NULL;
  for (Index = 0; Index < gST->NumberOfTableEntries; Index++) {
    if (SameGuid (*TableGuid, gST->ConfigurationTable[Index].VendorGuid)) {
      *Table = gST->ConfigurationTable[Index].VendorTable;
      return EFI_SUCCESS;
    }
  }

  return EFI_NOT_FOUND;
}
}
