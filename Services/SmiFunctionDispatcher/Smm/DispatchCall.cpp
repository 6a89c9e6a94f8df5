/** @file
  The shared dispatch routine: every way a call comes in ends here, with the
  function number and a parameter block that the adapter has already copied
  into SMRAM.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "SmiFunctionDispatcher.h"

//
// TRUE while a handler runs. SMM runs one CPU's handlers at a time, but a
// handler may itself call into SMM (SmiManage, or the communication protocol
// from inside SMM) and so reach the dispatcher again.
//
STATIC BOOLEAN  mHandlerRunning;

/**
  Finds the handler registered for a function number.

  @param[in] FunctionNumber  The SMI function number.

  @return The handler, or NULL when none is registered.
**/
STATIC
SMI_FUNCTION_HANDLER
FindSmiFunctionHandler (
  IN UINTN  FunctionNumber
  )
{
  UINTN  Index;

  for (Index = 0; Index < mSmiFunctionCount; Index++) {
    if (mSmiFunctionTable[Index].FunctionNumber == FunctionNumber) {
      return mSmiFunctionTable[Index].Handler;
    }
  }

  return NULL;
}

/**
  Serves one SMI function call: the routine every way in ends at.

  The handler sees a copy of the block on the SMRAM stack, never the
  caller's memory; only its Result word is handed back.

  @param[in]      FunctionNumber  The SMI function number.
  @param[in, out] Parameters      The call's parameter block, in SMRAM. On
                                  return Result holds the handler's answer, or
                                  is unchanged when no handler ran.

  @retval EFI_NOT_FOUND        No handler is registered for FunctionNumber.
  @retval EFI_ALREADY_STARTED  A handler is running; this call was not served.
  @retval Others               The handler's status.
**/
EFI_STATUS
DispatchSmiFunction (
  IN     UINTN                    FunctionNumber,
  IN OUT SMI_FUNCTION_PARAMETERS  *Parameters
  )
{
  EFI_STATUS               Status;
  SMI_FUNCTION_HANDLER     Handler;
  SMI_FUNCTION_PARAMETERS  Block;

  if (mHandlerRunning) {
    return EFI_ALREADY_STARTED;
  }

  Handler = FindSmiFunctionHandler (FunctionNumber);
  if (Handler == NULL) {
    return EFI_NOT_FOUND;
  }

  CopyMem (&Block, Parameters, sizeof (Block));
  mHandlerRunning = TRUE;
  Status          = Handler (&Block);
  mHandlerRunning = FALSE;

  Parameters->Result = Block.Result;
  return Status;
}
