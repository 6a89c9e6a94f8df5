/** @file
  Host stand-in for StandaloneMmServicesTableLib: its constructor keeps the
  MM system table that the Standalone MM core handed the entry point as
  gMmst.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "StandaloneMmLibraryInstances.h"

extern "C" {
EFI_MM_SYSTEM_TABLE  *gMmst;

EFI_STATUS
EFIAPI
StandaloneMmServicesTableLibConstructor (
  IN EFI_HANDLE           ImageHandle,
  IN EFI_MM_SYSTEM_TABLE  *MmSystemTable
  )
{
  gMmst = MmSystemTable;
  return EFI_SUCCESS;
}
}
