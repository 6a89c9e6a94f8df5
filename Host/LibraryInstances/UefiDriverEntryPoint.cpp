/** @file
  Host stand-in for UefiDriverEntryPoint: the image's entry point glue, as
  upstream runs it. Checks the firmware's UEFI revision against the one the
  module asks for, runs the library constructors (which report nothing),
  then the module's entry point list and, when that fails, the library
  destructors.

  Upstream also installs an unload handler when the module declares
  UNLOAD_IMAGE; none of our modules does (_gDriverUnloadImageCount is 0), so
  the instance leaves that out.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "LibraryInstances.h"

extern "C" {
/**
  The image's entry point, called by the SMM core.

  @param[in] ImageHandle  The image handle of the driver.
  @param[in] SystemTable  The EFI system table.

  @retval EFI_INCOMPATIBLE_VERSION  The firmware is older than the module.
  @return The status of the module's entry point list.
**/
EFI_STATUS
EFIAPI
_ModuleEntryPoint (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_STATUS  Status;

  if ((_gUefiDriverRevision != 0) && (SystemTable->Hdr.Revision < _gUefiDriverRevision)) {
    return EFI_INCOMPATIBLE_VERSION;
  }

  ProcessLibraryConstructorList (ImageHandle, SystemTable);

  Status = ProcessModuleEntryPointList (ImageHandle, SystemTable);
  if (EFI_ERROR (Status)) {
    ProcessLibraryDestructorList (ImageHandle, SystemTable);
  }

  return Status;
}
}
