/** @file
  Host stand-in for UefiLib, as far as the modules reach it: console output
  and the configuration table lookup.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef UEFI_LIB_H_
#define UEFI_LIB_H_

#include <Uefi.h>

/**
  Formats a string, as PrintLib does, and writes it to gST->ConOut.

  @param[in] Format  The format string.
  @param[in] ...     Its arguments.

  @return The number of characters written.
**/
UINTN
EFIAPI
Print (
  IN CONST CHAR16  *Format,
  ...
  );

/**
  Formats a string, as PrintLib does, and writes it to gST->StdErr.

  @param[in] Format  The format string.
  @param[in] ...     Its arguments.

  @return The number of characters written.
**/
UINTN
EFIAPI
ErrorPrint (
  IN CONST CHAR16  *Format,
  ...
  );

/**
  Finds a table in the system table's configuration tables.

  @param[in]  TableGuid  The table's GUID.
  @param[out] Table      The table.

  @retval EFI_SUCCESS    Table is set.
  @retval EFI_NOT_FOUND  No table has that GUID.
**/
EFI_STATUS
EFIAPI
EfiGetSystemConfigurationTable (
  IN  EFI_GUID  *TableGuid,
  OUT VOID      **Table
  );

#endif
