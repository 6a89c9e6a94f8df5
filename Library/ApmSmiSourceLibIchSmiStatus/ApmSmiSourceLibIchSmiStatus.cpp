/** @file
  ApmSmiSourceLib for ICH-family chipsets: the APM status bit of the SMI
  status register.

  The chipset sets APM_STS (bit 5 of SMI_STS, at offset 0x34 of the ACPI
  power-management I/O block) when a write to the APM control port raises
  an SMI, and keeps it until SMM writes 1 to it. An SMI that finds the bit
  clear was raised by another source, whatever byte the port holds.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

extern "C" {
#include <Base.h>
#include <Library/ApmSmiSourceLib.h>
#include <Library/IoLib.h>
#include <Library/PcdLib.h>
}

//
// SMI_STS within the ACPI power-management I/O block, and its APM_STS bit.
//
constexpr UINTN   ICH_SMI_STATUS_OFFSET = 0x34;
constexpr UINT32  ICH_SMI_STATUS_APM    = BIT5;

/**
  Tells whether the SMI being handled was raised by a write to the APM
  control port since the last acknowledgement: APM_STS is set.

  @retval TRUE   APM_STS is set.
  @retval FALSE  It is clear: another source raised this SMI.
**/
BOOLEAN
EFIAPI
ApmSmiSourceIsApmWrite (
  VOID
  )
{
  UINT32  SmiStatus;

  SmiStatus = IoRead32 (FixedPcdGet16 (PcdApmSmiSourceAcpiPmBase) + ICH_SMI_STATUS_OFFSET);
  return (BOOLEAN)((SmiStatus & ICH_SMI_STATUS_APM) != 0);
}

/**
  Acknowledges the write to the APM control port that raised this SMI:
  clears APM_STS, and no other bit of SMI_STS.
**/
VOID
EFIAPI
ApmSmiSourceAcknowledge (
  VOID
  )
{
  IoWrite32 (FixedPcdGet16 (PcdApmSmiSourceAcpiPmBase) + ICH_SMI_STATUS_OFFSET, ICH_SMI_STATUS_APM);
}
