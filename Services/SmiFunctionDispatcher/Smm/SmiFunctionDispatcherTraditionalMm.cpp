/** @file
  What the SMI function dispatcher does differently under the traditional SMM
  core (DXE_SMM_DRIVER): its entry point, and the check of a communication
  buffer, which that core hands to the handler where the caller left it.

  Caution: the communication buffer is the caller's, outside SMRAM, and is
  untrusted; it must lie wholly outside SMRAM, or SMM would read or write
  its own memory on a caller's behalf.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "SmiFunctionDispatcher.h"

extern "C" {
#include <Library/SmmMemLib.h>
}

/**
  Tells whether a communication buffer may be used: under the SMM core it is
  the caller's own memory, which must lie wholly outside SMRAM.

  @param[in] Buffer  The start of the buffer.
  @param[in] Length  The buffer's size in bytes.

  @retval TRUE   The buffer lies outside SMRAM and is valid for the processor.
  @retval FALSE  It overlaps SMRAM or is not valid.
**/
BOOLEAN
EFIAPI
IsCommunicationBufferValid (
  IN EFI_PHYSICAL_ADDRESS  Buffer,
  IN UINT64                Length
  )
{
  return SmmIsBufferOutsideSmmValid (Buffer, Length);
}

/**
  Entry point of the dispatcher under the traditional SMM core.

  @param[in] ImageHandle  The image handle of the dispatcher.
  @param[in] SystemTable  The EFI system table; not used.

  @retval EFI_SUCCESS  The dispatcher is published and serves calls.
  @retval Others       The status of the failed lookup or registration.
**/
EFI_STATUS
EFIAPI
SmiFunctionDispatcherEntryPoint (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  return InitializeSmiFunctionDispatcher ();
}
