/** @file
  What the SMI function dispatcher does differently under a Standalone MM
  core (MM_STANDALONE): its entry point, and the check of a communication
  buffer, which that core copies into MMRAM before any handler sees it.

  Caution: the caller's buffer is untrusted. The Standalone MM core checks
  its size against the communication buffer it owns and hands the handler a
  copy inside MMRAM that nothing outside MM can reach; the handler then
  checks the payload's size, as under the traditional core.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "SmiFunctionDispatcher.h"

/**
  Tells whether a communication buffer may be used: under a Standalone MM
  core it is the core's own copy in MMRAM, so it always may. An "outside
  MMRAM" check here would refuse every call.

  @param[in] Buffer  The start of the buffer.
  @param[in] Length  The buffer's size in bytes.

  @retval TRUE  Always.
**/
BOOLEAN
EFIAPI
IsCommunicationBufferValid (
  IN EFI_PHYSICAL_ADDRESS  Buffer,
  IN UINT64                Length
  )
{
  return TRUE;
}

/**
  Entry point of the dispatcher under a Standalone MM core.

  @param[in] ImageHandle    The image handle of the dispatcher.
  @param[in] MmSystemTable  The MM system table; gMmst holds the same.

  @retval EFI_SUCCESS  The dispatcher is published and serves calls.
  @retval Others       The status of the failed lookup or registration.
**/
EFI_STATUS
EFIAPI
SmiFunctionDispatcherStandaloneMmEntryPoint (
  IN EFI_HANDLE           ImageHandle,
  IN EFI_MM_SYSTEM_TABLE  *MmSystemTable
  )
{
  return InitializeSmiFunctionDispatcher ();
}
