/** @file
  Entry point of the Tessaloran SMI services driver for a Standalone MM core
  (MM_STANDALONE): the core hands it the MM system table, and nothing of the
  boot or runtime services is within its reach.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "TessaloranSmiServices.h"

/**
  Entry point of the driver under a Standalone MM core.

  @param[in] ImageHandle    The image handle of the driver.
  @param[in] MmSystemTable  The MM system table; gMmst holds the same.

  @retval EFI_SUCCESS      The SMI functions are registered.
  @retval EFI_UNSUPPORTED  The security status could not be read.
  @retval Others           The status of a failed protocol lookup.
**/
EFI_STATUS
EFIAPI
SmiServicesStandaloneMmEntryPoint (
  IN EFI_HANDLE           ImageHandle,
  IN EFI_MM_SYSTEM_TABLE  *MmSystemTable
  )
{
  return InitializeSmiServices ();
}
