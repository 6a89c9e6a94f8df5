/** @file
  The way in for UEFI callers: a GUID-keyed SMI handler that serves a call
  carried in an MM communication buffer.

  Caution: under the traditional SMM core the communication buffer is the
  caller's, outside SMRAM, and may be changed by other CPUs or devices while
  the handler runs. Its size is checked first, then that it may be used
  (IsCommunicationBufferValid: wholly outside SMRAM there; a Standalone MM
  core hands over its own copy in MMRAM); the payload is copied into SMRAM
  once and the answer copied out once, so no word of it is read twice.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "SmiFunctionDispatcher.h"

/**
  GUID-keyed SMI handler for gSmiFunctionCommunicationGuid: serves a call
  carried in an MM communication buffer.

  @param[in]     DispatchHandle  The handle of this registration.
  @param[in]     Context         Not used.
  @param[in,out] CommBuffer      The SMI_FUNCTION_COMMUNICATE payload.
  @param[in,out] CommBufferSize  In: the payload's size. Out: the size of the
                                 answer, 0 when the buffer was refused.

  @retval EFI_SUCCESS  Always, as the SMM core expects of a GUID-keyed handler;
                       the call's own status travels in ReturnStatus.
**/
EFI_STATUS
EFIAPI
CommunicationCallHandler (
  IN     EFI_HANDLE  DispatchHandle,
  IN     CONST VOID  *Context         OPTIONAL,
  IN OUT VOID        *CommBuffer      OPTIONAL,
  IN OUT UINTN       *CommBufferSize  OPTIONAL
  )
{
  UINTN                     TempCommBufferSize;
  SMI_FUNCTION_COMMUNICATE  Call;

  if ((CommBuffer == NULL) || (CommBufferSize == NULL)) {
    return EFI_SUCCESS;
  }

  //
  // CommBufferSize lies in SMRAM (the MM core's copy).
  //
  TempCommBufferSize = *CommBufferSize;
  if ((TempCommBufferSize < sizeof (Call)) ||
      !IsCommunicationBufferValid ((EFI_PHYSICAL_ADDRESS)(UINTN)CommBuffer, TempCommBufferSize))
  {
    *CommBufferSize = 0;
    return EFI_SUCCESS;
  }

  CopyMem (&Call, CommBuffer, sizeof (Call));

  Call.ReturnStatus = (UINT64)DispatchSmiFunction ((UINTN)Call.FunctionNumber, &Call.Parameters);

  CopyMem (CommBuffer, &Call, sizeof (Call));
  *CommBufferSize = sizeof (Call);
  return EFI_SUCCESS;
}
