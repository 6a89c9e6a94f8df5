/** @file
  Host stand-in for IoLib. Firmware executes IN and OUT; a host process may
  not, so the library instances reach the platform's I/O ports through the CPU I/O
  services of the MM services table, which the simulated platform serves.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "LibraryInstances.h"

extern "C" {
#include <Library/IoLib.h>

/**
  Reads a byte from an I/O port.

  @param[in] Port  The I/O port.

  @return The byte read; 0xFF when the port could not be read, as an
          unclaimed port reads.
**/
UINT8
EFIAPI
IoRead8 (
  IN      UINTN  Port
  )
{
  UINT8  Value;

  if (EFI_ERROR (gMmst->MmIo.Io.Read (&gMmst->MmIo, MM_IO_UINT8, Port, 1, &Value))) {
    return 0xFF;
  }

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

  if (EFI_ERROR (gMmst->MmIo.Io.Read (&gMmst->MmIo, MM_IO_UINT32, Port, 1, &Value))) {
    return MAX_UINT32;
  }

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
