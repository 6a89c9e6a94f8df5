/** @file
  Host stand-in for SmmMemLib's buffer check, against the SMRAM ranges that
  the SMM MemoryAllocationLib stand-in copied from EFI_SMM_ACCESS2_PROTOCOL
  when the image loaded. The check of UEFI memory types after SMM
  ready-to-lock is the SMM core's (the simulated MM communication makes it
  before any handler sees a buffer).

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "LibraryInstances.h"

extern "C" {
#include <Library/SmmMemLib.h>

extern EFI_SMRAM_DESCRIPTOR  *mSmramRanges;
extern UINTN                 mSmramRangeCount;

/**
  Tells whether a buffer lies wholly outside SMRAM and within the address
  space.

  @param[in] Buffer  The buffer's address.
  @param[in] Length  The buffer's length.

  @retval TRUE   The buffer is valid outside SMRAM.
  @retval FALSE  It overlaps SMRAM or wraps the address space.
**/
BOOLEAN
EFIAPI
SmmIsBufferOutsideSmmValid (
  IN EFI_PHYSICAL_ADDRESS  Buffer,
  IN UINT64                Length
  )
{
  UINTN                 Index;
  EFI_PHYSICAL_ADDRESS  Start;
  UINT64                Size;

  if ((Length != 0) && (Buffer > MAX_UINT64 - (Length - 1))) {
    return FALSE;
  }

  for (Index = 0; Index < mSmramRangeCount; Index++) {
    Start = mSmramRanges[Index].CpuStart;
    Size  = mSmramRanges[Index].PhysicalSize;
    if (((Buffer >= Start) && (Buffer < Start + Size)) ||
        ((Start >= Buffer) && (Start < Buffer + Length)))
    {
      return FALSE;
    }
  }

  return TRUE;
}
}
