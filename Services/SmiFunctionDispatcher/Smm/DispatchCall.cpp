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
  Finds the registration of a function number, through the table's index.

  @param[in] FunctionNumber  The SMI function number.

  @return The registration, or NULL when the number has none.
**/
STATIC
SMI_FUNCTION_REGISTRATION *
EFIAPI
FindSmiFunctionRegistration (
  IN UINTN  FunctionNumber
  )
{
  UINTN                      Slot;
  SMI_FUNCTION_REGISTRATION  *Registration;

  for (Slot = FunctionNumber & SMI_FUNCTION_INDEX_MASK; mSmiFunctionIndex[Slot] != 0; Slot = (Slot + 1) & SMI_FUNCTION_INDEX_MASK) {
    Registration = &mSmiFunctionTable[(UINTN)mSmiFunctionIndex[Slot] - 1];
    if (Registration->FunctionNumber == FunctionNumber) {
      return Registration;
    }
  }

  return NULL;
}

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
  SMI_FUNCTION_REGISTRATION  *Registration;

  if (mHandlerRunning) {
    return EFI_ALREADY_STARTED;
  }

  Registration = FindSmiFunctionRegistration (FunctionNumber);
  if (Registration == NULL) {
    return EFI_NOT_FOUND;
  }

  mHandlerRunning = TRUE;
  Status          = Registration->Handler (Parameters);
  mHandlerRunning = FALSE;
  return Status;
}
