/** @file
  Host stand-in for StandaloneMmDriverEntryPoint: the entry point glue of an
  MM_STANDALONE image, as upstream runs it. Checks the MM system table's
  revision against the PI revision the module asks for, runs the library
  constructors, then the module's entry point and, when that fails, the
  library destructors.

  Upstream also installs an unload handler on the image's loaded-image
  protocol when the module declares UNLOAD_IMAGE; none of our modules does
  (_gDriverUnloadImageCount is 0), so the instance leaves that out.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "StandaloneMmLibraryInstances.h"

extern "C" {
/**
  The image's entry point, called by the Standalone MM core.

  @param[in] ImageHandle    The image handle of the driver.
  @param[in] MmSystemTable  The MM system table.

  @retval EFI_INCOMPATIBLE_VERSION  The MM core is older than the module.
  @return The status of the module's entry point list.
**/
EFI_STATUS
EFIAPI
_ModuleEntryPoint (
  IN EFI_HANDLE           ImageHandle,
  IN EFI_MM_SYSTEM_TABLE  *MmSystemTable
  )
{
  EFI_STATUS  Status;

  if ((_gMmRevision != 0) && (MmSystemTable->Hdr.Revision < _gMmRevision)) {
    return EFI_INCOMPATIBLE_VERSION;
  }

  ProcessLibraryConstructorList (ImageHandle, MmSystemTable);

  Status = ProcessModuleEntryPointList (ImageHandle, MmSystemTable);
  if (EFI_ERROR (Status)) {
    ProcessLibraryDestructorList (ImageHandle, MmSystemTable);
  }

  return Status;
}
}
