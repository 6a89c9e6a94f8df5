/** @file
  The way in on platforms with a software SMI dispatcher: a child handler for
  the dispatcher's software SMI value, whose context names the calling CPU.

  Caution: the calling CPU's save state is written by software outside SMM.
  The context comes from the software SMI dispatcher, in SMRAM, but its CPU
  index is checked against the CPUs there are before it is used, and the
  CPU must hold the call signature before its registers are read. What
  other CPUs hold is never looked at.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "SmiFunctionDispatcher.h"

/**
  Software SMI dispatch child: serves calls raised with the dispatcher's
  software SMI value, from the CPU the dispatch context names.

  @param[in]      DispatchHandle  The handle of this registration.
  @param[in]      Context         The EFI_SMM_SW_REGISTER_CONTEXT of the registration.
  @param[in, out] CommBuffer      The EFI_SMM_SW_CONTEXT of this SMI.
  @param[in, out] CommBufferSize  The size of CommBuffer.

  @retval EFI_SUCCESS  Always; a CPU without the call signature is not answered.
**/
EFI_STATUS
EFIAPI
SwDispatchCallHandler (
  IN     EFI_HANDLE  DispatchHandle,
  IN     CONST VOID  *Context         OPTIONAL,
  IN OUT VOID        *CommBuffer      OPTIONAL,
  IN OUT UINTN       *CommBufferSize  OPTIONAL
  )
{
  UINTN  CpuIndex;

  if (CommBuffer == NULL) {
    DEBUG ((DEBUG_ERROR, "%a: software SMI without its dispatch context; not served\n", gEfiCallerBaseName));
    return EFI_SUCCESS;
  }

  CpuIndex = ((EFI_SMM_SW_CONTEXT *)CommBuffer)->SwSmiCpuIndex;
  if (CpuIndex >= gMmst->NumberOfCpus) {
    DEBUG ((DEBUG_ERROR, "%a: dispatch context names CPU %lu of %lu; not served\n", gEfiCallerBaseName, (UINT64)CpuIndex, (UINT64)gMmst->NumberOfCpus));
    return EFI_SUCCESS;
  }

  ServeCpu (CpuIndex);
  return EFI_SUCCESS;
}
