/** @file
  ApmSmiSourceLib for chipsets that record no APM status: the command byte
  is made single-use.

  Such a chipset keeps the last byte written to the APM control port and
  says nothing about what raised an SMI. So that the byte of one call cannot
  serve another SMI after it, the acknowledgement overwrites it with
  PcdApmSmiSourceIdleCommand, a value no handler of the platform owns. The
  write raises one more SMI on chipsets whose APM port raises an SMI on
  every write (ICH-family chipsets and QEMU's Q35 do); it reaches the root
  handlers after this SMI, finds the idle value and is left alone by all of
  them.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

extern "C" {
#include <Base.h>
#include <Library/ApmSmiSourceLib.h>
#include <Library/IoLib.h>
#include <Library/PcdLib.h>
}

/**
  Tells whether the SMI being handled was raised by a write to the APM
  control port since the last acknowledgement.

  The chipset cannot tell; the byte found in the port is fresh because every
  acknowledgement replaces it.

  @retval TRUE  Always.
**/
BOOLEAN
EFIAPI
ApmSmiSourceIsApmWrite (
  VOID
  )
{
  return TRUE;
}

/**
  Acknowledges the write to the APM control port that raised this SMI:
  replaces the command byte with the idle value.
**/
VOID
EFIAPI
ApmSmiSourceAcknowledge (
  VOID
  )
{
  IoWrite8 (APM_SMI_SOURCE_CONTROL_PORT, FixedPcdGet8 (PcdApmSmiSourceIdleCommand));
}
