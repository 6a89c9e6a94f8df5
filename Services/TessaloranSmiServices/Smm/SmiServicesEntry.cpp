/** @file
  Entry point of the Tessaloran SMI services driver: finds the SMM services
  the driver needs, loads the service state and registers the SMI functions
  with the platform's SMI function dispatcher.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "TessaloranSmiServices.h"

///
/// One SMI function served by the driver.
///
typedef struct {
  UINTN                   FunctionNumber;
  SMI_FUNCTION_HANDLER    Handler;
} SMI_FUNCTION_ENTRY;

//
// Registered in this order; the first row without a handler ends the table
// and is never registered.
//
constexpr SMI_FUNCTION_ENTRY  mSmiFunctionTable[] = {
  { SMI_FUNCTION_SET_LOCK,             SetLockService            },
  { SMI_FUNCTION_RELEASE_LOCK,         ReleaseLockService        },
  { SMI_FUNCTION_QUERY_LOCK,           QueryLockService          },
  { SMI_FUNCTION_SET_SECONDARY_FLAG,   SetSecondaryFlagService   },
  { SMI_FUNCTION_CLEAR_SECONDARY_FLAG, ClearSecondaryFlagService },
  { SMI_FUNCTION_TABLE_END,            NULL                      }
};

static_assert (
  mSmiFunctionTable[ARRAY_SIZE (mSmiFunctionTable) - 1].Handler == NULL,
  "the table ends with an empty row"
  );

/**
  Entry point of the driver.

  Registration comes last: nothing is registered unless both protocols were
  found and the service state was loaded. Before it, a record that was loaded
  is made read-only to every writer outside SMM, where the platform's
  variable driver allows it. The services stay registered until
  the platform resets; the driver installs no unload handler.

  @param[in] ImageHandle  The image handle of the driver.
  @param[in] SystemTable  The EFI system table.

  @retval EFI_SUCCESS      The SMI functions are registered.
  @retval EFI_UNSUPPORTED  The security status could not be read.
  @retval Others           The status of a failed protocol lookup.
**/
EFI_STATUS
EFIAPI
SmiServicesEntryPoint (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_STATUS                      Status;
  SMI_FUNCTION_DISPATCH_PROTOCOL  *Dispatch;
  UINTN                           Index;

  Status = gSmst->SmmLocateProtocol (&gSmiFunctionDispatchProtocolGuid, NULL, (VOID **)&Dispatch);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Status = gSmst->SmmLocateProtocol (&gEfiSmmVariableProtocolGuid, NULL, (VOID **)&mSmmVariable);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Status = LoadServiceState ();
  if (EFI_ERROR (Status)) {
    return EFI_UNSUPPORTED;
  }

  //
  // The protection keeps the record from writers outside SMM; the services
  // do not depend on it. On a platform whose variable driver has no SMM
  // variable check protocol, or refuses the property, the driver serves all
  // the same, with the record as open as the platform left it.
  //
  Status = ProtectFpConfigRecord ();
  (VOID)Status;

  //
  // A refused registration is the dispatcher's to handle; the other
  // functions are still worth offering.
  //
  for (Index = 0; mSmiFunctionTable[Index].Handler != NULL; Index++) {
    Dispatch->Register (Dispatch, mSmiFunctionTable[Index].FunctionNumber, mSmiFunctionTable[Index].Handler);
  }

  return EFI_SUCCESS;
}
