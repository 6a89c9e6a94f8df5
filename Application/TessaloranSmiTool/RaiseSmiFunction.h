/** @file
  The one routine of the Tessaloran SMI tool that touches the hardware:
  raising a software SMI with the registers of one SMI function call.

  Each architecture has its own source for it (X64/RaiseSmiFunction.nasm);
  a platform that cannot execute the instruction links its own version of
  the routine against this header. The header declares nothing else, so
  that such a version needs none of the tool's private definitions.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef RAISE_SMI_FUNCTION_H_
#define RAISE_SMI_FUNCTION_H_

//
// C linkage for the EDK II headers (Docs/Review.md: where C++ departs).
//
extern "C" {
#include <Base.h>
}

///
/// The four registers of one call by the dispatcher's register convention
/// (Protocol/SmiFunctionDispatch.h): loaded before the SMI is raised, stored
/// back once it returns. The layout is fixed: the raising routine is written
/// in assembly.
///
typedef struct {
  UINT64    Rax;
  UINT64    Rbx;
  UINT64    Rcx;
  UINT64    Rdx;
} SMI_FUNCTION_REGISTERS;

static_assert (OFFSET_OF (SMI_FUNCTION_REGISTERS, Rax) == 0x00, "the raising routine loads RAX from offset 0x00");
static_assert (OFFSET_OF (SMI_FUNCTION_REGISTERS, Rbx) == 0x08, "the raising routine loads RBX from offset 0x08");
static_assert (OFFSET_OF (SMI_FUNCTION_REGISTERS, Rcx) == 0x10, "the raising routine loads RCX from offset 0x10");
static_assert (OFFSET_OF (SMI_FUNCTION_REGISTERS, Rdx) == 0x18, "the raising routine loads RDX from offset 0x18");

/**
  Raises one SMI by the register convention, on the processor that calls it.

  Loads RAX, RBX, RCX and RDX from Registers, writes AL to the APM control
  port, and stores the four registers back once the SMI has returned.

  The routine has C linkage: the X64 source is assembly.

  @param[in, out] Registers  The registers of the call.
**/
extern "C"
VOID
EFIAPI
RaiseSmiFunction (
  IN OUT SMI_FUNCTION_REGISTERS  *Registers
  );

#endif
