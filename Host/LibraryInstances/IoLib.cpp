/** @file
  Host stand-in for IoLib. Firmware executes IN and OUT; a host process may
  not, so the library instances reach the platform's I/O ports through the CPU I/O
  services of the MM services table, which the simulated platform serves, as
  an IoLib over the SMM CPU I/O protocol does. That protocol fails only a
  call it refuses outright (a width or port out of range), which leaves the
  value untouched: such a read returns all ones, as an unclaimed port reads.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "LibraryInstances.h"

extern "C" {
#include <Library/IoLib.h>

/**
  Reads a byte from an I/O port.

  @param[in] Port  The I/O port.

  @return The byte read; 0xFF when the port could not be read.
**/
UINT8
EFIAPI
IoRead8 (
  IN      UINTN  Port
  )
{
  UINT8  Value;

  Value = 0xFF;
  gMmst->MmIo.Io.Read (&gMmst->MmIo, MM_IO_UINT8, Port, 1, &Value);
  return Value;
}

/**
  Writes a byte to an I/O port.

  @param[in] Port   The I/O port.
  @param[in] Value  The byte.

  @return Value.
**/
UINT8
EFIAPI
IoWrite8 (
  IN      UINTN  Port,
  IN      UINT8  Value
  )
{
  gMmst->MmIo.Io.Write (&gMmst->MmIo, MM_IO_UINT8, Port, 1, &Value);
  return Value;
}

/**
  Reads a 32-bit word from an I/O port.

  @param[in] Port  The I/O port.

  @return The word read; all ones when the port could not be read.
**/
UINT32
EFIAPI
IoRead32 (
  IN      UINTN  Port
  )
{
  UINT32  Value;

  Value = MAX_UINT32;
  gMmst->MmIo.Io.Read (&gMmst->MmIo, MM_IO_UINT32, Port, 1, &Value);
  return Value;
}

/**
  Writes a 32-bit word to an I/O port.

  @param[in] Port   The I/O port.
  @param[in] Value  The word.

  @return Value.
**/
UINT32
EFIAPI
IoWrite32 (
  IN      UINTN   Port,
  IN      UINT32  Value
  )
{
  gMmst->MmIo.Io.Write (&gMmst->MmIo, MM_IO_UINT32, Port, 1, &Value);
  return Value;
}
}
