/** @file
  The way in on platforms without a software SMI dispatcher: a root SMI
  handler that reads the command byte from the APM control port.

  Caution: the command byte and the save states are written by software
  outside SMM, and the port keeps its byte after the SMI it raised. A byte
  other than the dispatcher's software SMI value is left to the platform's
  other handlers; the dispatcher's own byte serves a call only for an SMI
  that ApmSmiSourceLib does not show to have another source, and is then
  acknowledged so that no later SMI is taken for it. The save states are
  checked by ServeRaisedCall().

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "SmiFunctionDispatcher.h"

/**
  Root SMI handler: serves calls raised on the APM control port when the
  platform has no software SMI dispatcher.

  Root handlers run for every SMI, whatever raised it, so the handler first
  makes sure that this one is a call: the port holds the software SMI value,
  and the chipset does not show that the byte is left from an earlier SMI.

  @param[in]      DispatchHandle  The handle of this registration.
  @param[in]      Context         NULL for a root handler.
  @param[in, out] CommBuffer      NULL for a root handler.
  @param[in, out] CommBufferSize  NULL for a root handler.

  @retval EFI_SUCCESS                         The SMI was a call and was answered.
  @retval EFI_WARN_INTERRUPT_SOURCE_QUIESCED  The SMI is not a call; another
                                              handler owns it.
**/
EFI_STATUS
EFIAPI
ApmControlRootHandler (
  IN     EFI_HANDLE  DispatchHandle,
  IN     CONST VOID  *Context         OPTIONAL,
  IN OUT VOID        *CommBuffer      OPTIONAL,
  IN OUT UINTN       *CommBufferSize  OPTIONAL
  )
{
  UINT8  ApmControl;

  ApmControl = IoRead8 (SMI_FUNCTION_APM_CONTROL_PORT);
  if (ApmControl != FixedPcdGet8 (PcdSmiFunctionSwSmiValue)) {
    return EFI_WARN_INTERRUPT_SOURCE_QUIESCED;
  }

  if (!ApmSmiSourceIsApmWrite ()) {
    DEBUG ((DEBUG_WARN, "%a: SMI from another source with a call's command byte left in the port; not served\n", gEfiCallerBaseName));
    return EFI_WARN_INTERRUPT_SOURCE_QUIESCED;
  }

  ApmSmiSourceAcknowledge ();
  if (!ServeRaisedCall ()) {
    return EFI_WARN_INTERRUPT_SOURCE_QUIESCED;
  }

  return EFI_SUCCESS;
}
