/** @file
  Host stand-in for SmmMemLib: its constructor copies the SMRAM ranges from
  EFI_SMM_ACCESS2_PROTOCOL into SMM pool, as upstream's does, and
  SmmIsBufferOutsideSmmValid checks buffers against that copy. The check of
  UEFI memory types after SMM ready-to-lock is the SMM core's (the simulated
  MM communication makes it before any handler sees a buffer), so the
  library's ready-to-lock and end-of-DXE notifications are left out.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "LibraryFrame.h"

extern "C" {
#include <Library/SmmMemLib.h>

static EFI_SMRAM_DESCRIPTOR  *mSmmMemLibInternalSmramRanges;
static UINTN                 mSmmMemLibInternalSmramCount;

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

  for (Index = 0; Index < mSmmMemLibInternalSmramCount; Index++) {
    Start = mSmmMemLibInternalSmramRanges[Index].CpuStart;
    Size  = mSmmMemLibInternalSmramRanges[Index].PhysicalSize;
    if (((Buffer >= Start) && (Buffer < Start + Size)) ||
        ((Start >= Buffer) && (Start < Buffer + Length)))
    {
      return FALSE;
    }
  }

  return TRUE;
}

/**
  Copies the SMRAM ranges. As upstream, each step asserts rather than
  returns: the library's depex guarantees the protocol.

  @param[in] ImageHandle  The image handle.
  @param[in] SystemTable  The EFI system table.

  @retval EFI_SUCCESS  Always.
**/
EFI_STATUS
EFIAPI
SmmMemLibConstructor (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_SMM_ACCESS2_PROTOCOL  *SmmAccess;
  UINTN                     Size;

  SmmAccess = NULL;
  gBS->LocateProtocol (&gEfiSmmAccess2ProtocolGuid, NULL, (VOID **)&SmmAccess);

  Size = 0;
  SmmAccess->GetCapabilities (SmmAccess, &Size, NULL);

  mSmmMemLibInternalSmramRanges = NULL;
  gSmst->SmmAllocatePool (EfiRuntimeServicesData, Size, (VOID **)&mSmmMemLibInternalSmramRanges);

  SmmAccess->GetCapabilities (SmmAccess, &Size, mSmmMemLibInternalSmramRanges);
  mSmmMemLibInternalSmramCount = Size / sizeof (EFI_SMRAM_DESCRIPTOR);
  return EFI_SUCCESS;
}

/**
  Frees the copy of the SMRAM ranges.

  @param[in] ImageHandle  The image handle.
  @param[in] SystemTable  The EFI system table.

  @retval EFI_SUCCESS  Always.
**/
EFI_STATUS
EFIAPI
SmmMemLibDestructor (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  gSmst->SmmFreePool (mSmmMemLibInternalSmramRanges);
  mSmmMemLibInternalSmramRanges = NULL;
  mSmmMemLibInternalSmramCount  = 0;
  return EFI_SUCCESS;
}
}
