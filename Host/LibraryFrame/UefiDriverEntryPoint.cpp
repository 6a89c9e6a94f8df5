/** @file
  Host stand-in for UefiDriverEntryPoint: the image's entry point glue. Runs
  the library constructors, the driver's entry point and, when that fails,
  the library destructors.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "LibraryFrame.h"

extern "C" {
/**
  The image's entry point, called by the SMM core.

  @param[in] ImageHandle  The image handle of the driver.
  @param[in] SystemTable  The EFI system table.

  @return The status of a failed library constructor, or the driver's status.
**/
EFI_STATUS
EFIAPI
_ModuleEntryPoint (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_STATUS  Status;

  //
  // Firmware would assert on a failed constructor and then fault; the host
  // frame refuses the image instead, without entering the driver.
  //
  Status = ProcessLibraryConstructorList (ImageHandle, SystemTable);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Status = ProcessModuleEntryPointList (ImageHandle, SystemTable);
  if (EFI_ERROR (Status)) {
    ProcessLibraryDestructorList (ImageHandle, SystemTable);
  }

  return Status;
}
}
