/** @file
  The way in for UEFI callers: a GUID-keyed SMI handler that serves a call
  carried in an MM communication buffer.

  Caution: the communication buffer is outside SMRAM and may be changed by
  other CPUs or devices while the handler runs. Its size is checked first, then
  that it lies wholly outside SMRAM; the payload is copied into SMRAM once,
  so no word of it is read twice, and only the two words of the answer are
  written back.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "SmiFunctionDispatcher.h"

/**
  GUID-keyed SMI handler for gSmiFunctionCommunicationGuid: serves a call
  carried in an MM communication buffer.

  @param[in]      DispatchHandle  The handle of this registration.
  @param[in]      Context         Not used.
  @param[in, out] CommBuffer      The SMI_FUNCTION_COMMUNICATE payload, outside SMRAM.
  @param[in, out] CommBufferSize  In: the payload's size. Out: the size of the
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
  // CommBufferSize lies in SMRAM (the SMM core's copy); the buffer does not.
  //
  TempCommBufferSize = *CommBufferSize;
  if ((TempCommBufferSize < sizeof (Call)) ||
      !SmmIsBufferOutsideSmmValid ((EFI_PHYSICAL_ADDRESS)(UINTN)CommBuffer, TempCommBufferSize))
  {
    DEBUG ((DEBUG_ERROR, "%a: communication buffer of 0x%lx bytes refused: too small or not outside SMRAM\n", gEfiCallerBaseName, (UINT64)TempCommBufferSize));
    *CommBufferSize = 0;
    return EFI_SUCCESS;
  }

  CopyMem (&Call, CommBuffer, sizeof (Call));

  Call.ReturnStatus = (UINT64)DispatchSmiFunction ((UINTN)Call.FunctionNumber, &Call.Parameters);

  //
  // FunctionNumber and Argument stay as the caller's buffer holds them.
  //
  CopyMem (&((SMI_FUNCTION_COMMUNICATE *)CommBuffer)->ReturnStatus, &Call.ReturnStatus, sizeof (Call.ReturnStatus));
  CopyMem (&((SMI_FUNCTION_COMMUNICATE *)CommBuffer)->Parameters.Result, &Call.Parameters.Result, sizeof (Call.Parameters.Result));
  *CommBufferSize = sizeof (Call);
  return EFI_SUCCESS;
}
