/** @file
  Start-up of the SMI function dispatcher: opens the ways in (software SMI
  dispatch or the APM root handler, and the communication buffer), asks to
  hear when the platform locks MM, then publishes
  SMI_FUNCTION_DISPATCH_PROTOCOL in the MM protocol database. The entry
  points of the two module flavours (SmiFunctionDispatcherTraditionalMm.cpp,
  SmiFunctionDispatcherStandaloneMm.cpp) call it.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "SmiFunctionDispatcher.h"

/**
  Registers the handler for calls raised by a CPU: as a child of the
  platform's software SMI dispatcher when it has one, else as a root SMI
  handler on the APM control port.

  The software SMI dispatcher is not in the depex: a platform without one
  still gets calls through the root handler.

  @param[out] SwDispatch      The software SMI dispatcher, or NULL when the
                              root handler was registered.
  @param[out] DispatchHandle  The handle of the registration.

  @retval EFI_SUCCESS  The handler is registered.
  @retval Others       The status of the refused registration.
**/
STATIC
EFI_STATUS
EFIAPI
RegisterRaisedCallHandler (
  OUT EFI_SMM_SW_DISPATCH2_PROTOCOL  **SwDispatch,
  OUT EFI_HANDLE                     *DispatchHandle
  )
{
  EFI_STATUS                   Status;
  EFI_SMM_SW_REGISTER_CONTEXT  SwContext;

  Status = gMmst->MmLocateProtocol (&gEfiSmmSwDispatch2ProtocolGuid, NULL, (VOID **)SwDispatch);
  if (EFI_ERROR (Status)) {
    *SwDispatch = NULL;
    return gMmst->MmiHandlerRegister (ApmControlRootHandler, NULL, DispatchHandle);
  }

  SwContext.SwSmiInputValue = FixedPcdGet8 (PcdSmiFunctionSwSmiValue);
  return (*SwDispatch)->Register (*SwDispatch, SwDispatchCallHandler, &SwContext, DispatchHandle);
}

/**
  Opens the ways in and publishes SMI_FUNCTION_DISPATCH_PROTOCOL.

  The interface is published last, once every way in is open and the table
  will close at MM ready-to-lock, so that no driver registers with a
  dispatcher that cannot be reached. A failure leaves nothing registered.

  @retval EFI_SUCCESS  The dispatcher is published and serves calls.
  @retval Others       The status of the failed lookup or registration.
**/
EFI_STATUS
EFIAPI
InitializeSmiFunctionDispatcher (
  VOID
  )
{
  EFI_STATUS                     Status;
  EFI_SMM_SW_DISPATCH2_PROTOCOL  *SwDispatch;
  EFI_HANDLE                     RaisedCallHandle;
  EFI_HANDLE                     CommunicationHandle;
  EFI_HANDLE                     Handle;
  VOID                           *ReadyToLockRegistration;

  Status = gMmst->MmLocateProtocol (&gEfiSmmCpuProtocolGuid, NULL, (VOID **)&mSmmCpu);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Status = RegisterRaisedCallHandler (&SwDispatch, &RaisedCallHandle);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Status = gMmst->MmiHandlerRegister (CommunicationCallHandler, &gSmiFunctionCommunicationGuid, &CommunicationHandle);
  if (!EFI_ERROR (Status)) {
    Status = gMmst->MmRegisterProtocolNotify (
                      &gEfiSmmReadyToLockProtocolGuid,
                      SmiFunctionReadyToLockNotify,
                      &ReadyToLockRegistration
                      );
    if (!EFI_ERROR (Status)) {
      Handle = NULL;
      Status = gMmst->MmInstallProtocolInterface (
                        &Handle,
                        &gSmiFunctionDispatchProtocolGuid,
                        EFI_NATIVE_INTERFACE,
                        &mSmiFunctionDispatch
                        );
      if (!EFI_ERROR (Status)) {
        return EFI_SUCCESS;
      }

      gMmst->MmRegisterProtocolNotify (&gEfiSmmReadyToLockProtocolGuid, NULL, &ReadyToLockRegistration);
    }

    gMmst->MmiHandlerUnRegister (CommunicationHandle);
  }

  if (SwDispatch != NULL) {
    SwDispatch->UnRegister (SwDispatch, RaisedCallHandle);
  } else {
    gMmst->MmiHandlerUnRegister (RaisedCallHandle);
  }

  return Status;
}
