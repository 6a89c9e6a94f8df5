/** @file
  Entry point of the Tessaloran SMI services driver for the traditional SMM
  core (DXE_SMM_DRIVER): the EFI system table it is given is not used, all
  services are reached through gMmst.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "TessaloranSmiServices.h"

/**
  Entry point of the driver under the traditional SMM core.

  @param[in] ImageHandle  The image handle of the driver.
  @param[in] SystemTable  The EFI system table.

  @retval EFI_SUCCESS      The SMI functions are registered.
  @retval EFI_UNSUPPORTED  The security status could not be read.
  @retval Others           The status of a failed protocol lookup.
**/
EFI_STATUS
EFIAPI
SmiServicesEntryPoint (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  return InitializeSmiServices ();
}
