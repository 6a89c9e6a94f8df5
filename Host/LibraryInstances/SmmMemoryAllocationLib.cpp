/** @file
  Host stand-in for the SMM instance of MemoryAllocationLib, as far as an
  image reaches it: the constructor keeps a copy of the SMRAM descriptors in
  SMM pool, so that freeing can tell SMRAM buffers from others, and the
  destructor frees that copy. Linked only into the image of the library instances that
  maps this instance (TESSALORAN_LIBRARIES_SMM_MEMORY_ALLOCATION); its [Depex],
  the SMM access protocol, is then part of the module's.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "LibraryInstances.h"

extern "C" {
EFI_SMRAM_DESCRIPTOR  *mSmramRanges;
UINTN                 mSmramRangeCount;

/**
  Tells whether a buffer lies in one of the SMRAM ranges.

  @param[in] Buffer  The buffer.

  @retval TRUE   The buffer lies in SMRAM.
  @retval FALSE  It does not, or the ranges are not known.
**/
STATIC
BOOLEAN
BufferInSmram (
  IN VOID  *Buffer
  )
{
  UINTN                 Index;
  EFI_PHYSICAL_ADDRESS  Address;

  Address = (EFI_PHYSICAL_ADDRESS)(UINTN)Buffer;
  for (Index = 0; Index < mSmramRangeCount; Index++) {
    if ((Address >= mSmramRanges[Index].CpuStart) &&
        (Address < mSmramRanges[Index].CpuStart + mSmramRanges[Index].PhysicalSize))
    {
      return TRUE;
    }
  }

  return FALSE;
}

/**
  Frees a buffer to the pool it came from: SMM pool for a buffer in SMRAM,
  boot services pool for any other.

  @param[in] Buffer  The buffer.
**/
STATIC
VOID
SmramAwareFreePool (
  IN VOID  *Buffer
  )
{
  if (BufferInSmram (Buffer)) {
    gSmst->SmmFreePool (Buffer);
  } else {
    gBS->FreePool (Buffer);
  }
}

EFI_STATUS
EFIAPI
SmmMemoryAllocationLibConstructor (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_SMM_ACCESS2_PROTOCOL  *SmmAccess;
  UINTN                     Size;

  //
  // As upstream, each step asserts rather than returns: the library's depex
  // guarantees the protocol, and a failure here would be the platform's.
  //
  SmmAccess = nullptr;
  gBS->LocateProtocol (&gEfiSmmAccess2ProtocolGuid, NULL, (VOID **)&SmmAccess);

  Size = 0;
  SmmAccess->GetCapabilities (SmmAccess, &Size, nullptr);

  mSmramRanges = nullptr;
  gSmst->SmmAllocatePool (EfiRuntimeServicesData, Size, (VOID **)&mSmramRanges);

  SmmAccess->GetCapabilities (SmmAccess, &Size, mSmramRanges);

  mSmramRangeCount = Size / sizeof (EFI_SMRAM_DESCRIPTOR);
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
SmmMemoryAllocationLibDestructor (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  SmramAwareFreePool (mSmramRanges);
  return EFI_SUCCESS;
}
}
