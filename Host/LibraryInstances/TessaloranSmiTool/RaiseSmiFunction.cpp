/** @file
  Host version of the tool's one architecture-specific routine, in place of
  X64/RaiseSmiFunction.nasm: the same registers reach the simulated
  processor, which executes the OUT to the APM control port. It is written
  against the routine's own header, RaiseSmiFunction.h, as the assembly is,
  and sees none of the tool's private definitions.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "RaiseSmiFunction.h"

extern "C" {
#include <Uefi.h>
#include <Protocol/SmiFunctionDispatch.h>
#include <Library/UefiBootServicesTableLib.h>
#include "HostProcessor.h"

extern EFI_GUID  gHostProcessorProtocolGuid;

/**
  Raises one SMI by the register convention, on the processor that calls it.

  @param[in, out] Registers  The registers of the call.
**/
VOID
EFIAPI
RaiseSmiFunction (
  IN OUT SMI_FUNCTION_REGISTERS  *Registers
  )
{
  HOST_PROCESSOR_PROTOCOL   *Processor;
  HOST_PROCESSOR_REGISTERS  Held;

  //
  // Through the system table, not a cached pointer: the routine may run on
  // any processor, and keeps no state of its own, as the instruction keeps
  // none. A platform without the interface decodes no port: nothing happens.
  //
  if (EFI_ERROR (gST->BootServices->LocateProtocol (&gHostProcessorProtocolGuid, NULL, (VOID **)&Processor))) {
    return;
  }

  Held.Rax = Registers->Rax;
  Held.Rbx = Registers->Rbx;
  Held.Rcx = Registers->Rcx;
  Held.Rdx = Registers->Rdx;
  Processor->OutByte (Processor, SMI_FUNCTION_APM_CONTROL_PORT, &Held);
  Registers->Rax = Held.Rax;
  Registers->Rbx = Held.Rbx;
  Registers->Rcx = Held.Rcx;
  Registers->Rdx = Held.Rdx;
}
}
