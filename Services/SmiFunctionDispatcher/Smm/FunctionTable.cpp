/** @file
  The SMI function table of the dispatcher and the Register service that
  fills it.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "SmiFunctionDispatcher.h"

SMI_FUNCTION_DISPATCH_PROTOCOL  mSmiFunctionDispatch = {
  SmiFunctionRegister
};

//
// Registrations in the order they were made; the first mSmiFunctionCount
// rows are in use.
//
SMI_FUNCTION_REGISTRATION  mSmiFunctionTable[SMI_FUNCTION_TABLE_SIZE];
UINTN                      mSmiFunctionCount;

static_assert (SMI_FUNCTION_TABLE_SIZE >= 5, "the table holds at least the services of one driver");

/**
  Registers a handler for an SMI function number.

  @param[in] This            The dispatcher interface.
  @param[in] FunctionNumber  The SMI function number the handler serves.
  @param[in] Handler         The handler.

  @retval EFI_SUCCESS            The handler is registered.
  @retval EFI_INVALID_PARAMETER  This or Handler is NULL.
  @retval EFI_ALREADY_STARTED    A handler is already registered for
                                 FunctionNumber; it stays registered.
  @retval EFI_OUT_OF_RESOURCES   The table is full.
**/
EFI_STATUS
EFIAPI
SmiFunctionRegister (
  IN SMI_FUNCTION_DISPATCH_PROTOCOL  *This,
  IN UINTN                           FunctionNumber,
  IN SMI_FUNCTION_HANDLER            Handler
  )
{
  UINTN  Index;

  if ((This == NULL) || (Handler == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  for (Index = 0; Index < mSmiFunctionCount; Index++) {
    if (mSmiFunctionTable[Index].FunctionNumber == FunctionNumber) {
      return EFI_ALREADY_STARTED;
    }
  }

  if (mSmiFunctionCount == SMI_FUNCTION_TABLE_SIZE) {
    return EFI_OUT_OF_RESOURCES;
  }

  mSmiFunctionTable[mSmiFunctionCount].FunctionNumber = FunctionNumber;
  mSmiFunctionTable[mSmiFunctionCount].Handler        = Handler;
  mSmiFunctionCount++;
  return EFI_SUCCESS;
}
