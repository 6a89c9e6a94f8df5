/** @file
  The SMI function table of the dispatcher, the Register service that fills
  it, and its closing when the platform locks SMM.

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

//
// The index into the rows in use: slot FunctionNumber & SMI_FUNCTION_INDEX_MASK,
// or the first free one after it, holds the row plus one; 0 is a free slot.
//
UINT8  mSmiFunctionIndex[SMI_FUNCTION_INDEX_SIZE];

//
// TRUE once the platform has signalled SMM ready-to-lock: from then on
// only code that was loaded before the lock runs in SMM, and the table
// takes no new handler.
//
BOOLEAN  mSmiFunctionTableClosed;

static_assert (SMI_FUNCTION_TABLE_SIZE >= 5, "the table holds at least the services of one driver");

/**
  Registers a handler for an SMI function number.

  @param[in] This            The dispatcher interface.
  @param[in] FunctionNumber  The SMI function number the handler serves.
  @param[in] Handler         The handler.

  @retval EFI_SUCCESS            The handler is registered.
  @retval EFI_INVALID_PARAMETER  This or Handler is NULL.
  @retval EFI_ACCESS_DENIED      SMM is locked; the table takes no new handler.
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
  UINTN  Slot;

  if ((This == NULL) || (Handler == NULL)) {
    DEBUG ((DEBUG_ERROR, "%a: registration of function 0x%lx refused: no handler\n", gEfiCallerBaseName, (UINT64)FunctionNumber));
    return EFI_INVALID_PARAMETER;
  }

  if (mSmiFunctionTableClosed) {
    DEBUG ((DEBUG_ERROR, "%a: registration of function 0x%lx refused: SMM is locked\n", gEfiCallerBaseName, (UINT64)FunctionNumber));
    return EFI_ACCESS_DENIED;
  }

  Slot = FindSmiFunctionSlot (FunctionNumber);
  if (mSmiFunctionIndex[Slot] != 0) {
    DEBUG ((DEBUG_ERROR, "%a: registration of function 0x%lx refused: already registered\n", gEfiCallerBaseName, (UINT64)FunctionNumber));
    return EFI_ALREADY_STARTED;
  }

  if (mSmiFunctionCount == ARRAY_SIZE (mSmiFunctionTable)) {
    DEBUG ((DEBUG_ERROR, "%a: registration of function 0x%lx refused: the table is full\n", gEfiCallerBaseName, (UINT64)FunctionNumber));
    return EFI_OUT_OF_RESOURCES;
  }

  //
  // Slot is the free one that ended the search: the number's from now on.
  //
  mSmiFunctionTable[mSmiFunctionCount].FunctionNumber = FunctionNumber;
  mSmiFunctionTable[mSmiFunctionCount].Handler        = Handler;
  mSmiFunctionCount++;
  mSmiFunctionIndex[Slot] = (UINT8)mSmiFunctionCount;
  return EFI_SUCCESS;
}

/**
  Notification of gEfiSmmReadyToLockProtocolGuid: closes the table, as
  SmmLockBox closes its save service.

  @param[in] Protocol   The protocol's GUID.
  @param[in] Interface  NULL.
  @param[in] Handle     The handle the protocol was installed on.

  @retval EFI_SUCCESS  Always.
**/
EFI_STATUS
EFIAPI
SmiFunctionReadyToLockNotify (
  IN CONST EFI_GUID  *Protocol,
  IN VOID            *Interface,
  IN EFI_HANDLE      Handle
  )
{
  mSmiFunctionTableClosed = TRUE;
  return EFI_SUCCESS;
}
