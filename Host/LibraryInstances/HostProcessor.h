/** @file
  The simulated processor as the host's stand-ins of architecture-specific
  routines reach it. A host process cannot execute an OUT to an I/O port for
  firmware code; the simulated platform publishes this interface in the boot
  services' protocol database, and the stand-in of a routine that executes
  OUT calls it with the general registers as the routine would have loaded
  them. It is no EDK II interface, and no module sees it.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef HOST_PROCESSOR_H_
#define HOST_PROCESSOR_H_

#include <Uefi.h>

#define HOST_PROCESSOR_PROTOCOL_GUID \
  { \
    0x4faf41df, 0x7650, 0x4c1b, { 0x8d, 0xab, 0xcf, 0x8c, 0xbe, 0x4a, 0xd7, 0x97 } \
  }

typedef struct _HOST_PROCESSOR_PROTOCOL HOST_PROCESSOR_PROTOCOL;

///
/// The general registers an I/O instruction leaves for SMM to read, and SMM
/// may change before the instruction completes.
///
typedef struct {
  UINT64    Rax;
  UINT64    Rbx;
  UINT64    Rcx;
  UINT64    Rdx;
} HOST_PROCESSOR_REGISTERS;

/**
  Executes "out Port, al" on the processor that runs the caller.

  @param[in]      This       The interface.
  @param[in]      Port       The I/O port.
  @param[in, out] Registers  The registers at the instruction; on return, as
                             the processor holds them after it (an SMI the
                             write raised may have changed them).
**/
typedef
VOID
(EFIAPI *HOST_PROCESSOR_OUT_BYTE)(
  IN     HOST_PROCESSOR_PROTOCOL   *This,
  IN     UINT16                    Port,
  IN OUT HOST_PROCESSOR_REGISTERS  *Registers
  );

struct _HOST_PROCESSOR_PROTOCOL {
  HOST_PROCESSOR_OUT_BYTE    OutByte;
};

#endif
