/** @file
  The shared dispatch routine: every way a call comes in ends here, with the
  function number and a parameter block that the adapter has already copied
  into SMRAM, and that the handler is given as it stands.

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
  Serves one SMI function call: the routine every way in ends at.

  Each way in has already copied the call's block onto the SMRAM stack, and
  the handler works on that copy, never on the caller's memory; the way in
  hands back only its Result word.

  @param[in]      FunctionNumber  The SMI function number.
  @param[in, out] Parameters      The way in's copy of the call's parameter
                                  block, in SMRAM. On return Result holds the
                                  handler's answer, or is unchanged when no
                                  handler ran.

  @retval EFI_NOT_FOUND        No handler is registered for FunctionNumber.
  @retval EFI_ALREADY_STARTED  A handler is running; this call was not served.
  @retval Others               The handler's status.
**/
EFI_STATUS
EFIAPI
DispatchSmiFunction (
  IN     UINTN                    FunctionNumber,
  IN OUT SMI_FUNCTION_PARAMETERS  *Parameters
  )
{
  EFI_STATUS                 Status;
  UINTN                      Slot;
  SMI_FUNCTION_REGISTRATION  *Registration;

  if (mHandlerRunning) {
    return EFI_ALREADY_STARTED;
  }

  Slot = FindSmiFunctionSlot (FunctionNumber);
  if (mSmiFunctionIndex[Slot] == 0) {
    return EFI_NOT_FOUND;
  }

  Registration    = &mSmiFunctionTable[(UINTN)mSmiFunctionIndex[Slot] - 1];
  mHandlerRunning = TRUE;
  Status          = Registration->Handler (Parameters);
  mHandlerRunning = FALSE;
  return Status;
}
