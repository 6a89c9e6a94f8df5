/** @file
  What the chipset can tell a root SMI handler about the SMI it is handling:
  whether a write to the APM control port raised it.

  The APM control port keeps the last byte written to it, so a root handler
  that finds its own command byte there cannot tell from the byte alone
  whether this SMI was raised by that write or by another source (a timer,
  a GPIO, an SMI IPI, another handler's software SMI) after it. Chipsets
  that can tell record the write in a status bit that SMM clears: on
  ICH-family chipsets, APM_STS in the SMI status register of the ACPI
  power-management I/O block. A platform maps the instance that fits its
  chipset; the package's default instance is for chipsets without such a
  bit (QEMU's Q35, for one), and makes the command byte itself single-use.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef APM_SMI_SOURCE_LIB_H_
#define APM_SMI_SOURCE_LIB_H_

///
/// The APM control port: a write to it raises a software SMI, and it keeps
/// the byte written. SMI_FUNCTION_APM_CONTROL_PORT is the same port.
///
#define APM_SMI_SOURCE_CONTROL_PORT  0xB2

/**
  Tells whether the SMI being handled was raised by a write to the APM
  control port since the last acknowledgement.

  Called by a root SMI handler that found its own command byte in the port,
  before it reads any save state.

  @retval TRUE   The chipset shows such a write, or cannot tell and the
                 instance keeps the command byte from outliving its SMI.
  @retval FALSE  The chipset shows that no such write raised this SMI: the
                 byte was left by an earlier one.
**/
BOOLEAN
EFIAPI
ApmSmiSourceIsApmWrite (
  VOID
  );

/**
  Acknowledges the write to the APM control port that raised this SMI, so
  that no later SMI is taken for it.

  Called once for each SMI for which ApmSmiSourceIsApmWrite() returned TRUE,
  whether or not a call is then served.
**/
VOID
EFIAPI
ApmSmiSourceAcknowledge (
  VOID
  );

#endif
