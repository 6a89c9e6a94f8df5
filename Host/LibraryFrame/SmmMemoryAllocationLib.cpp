/** @file
  Host stand-in for the SMM instance of MemoryAllocationLib, as far as the
  image reaches it: the constructor keeps a copy of the SMRAM descriptors in
  SMM pool, so that freeing can tell SMRAM buffers from others, and the
  destructor frees that copy.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "LibraryFrame.h"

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

EFI_STATUS
EFIAPI
SmmMemoryAllocationLibConstructor (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_STATUS                Status;
  EFI_SMM_ACCESS2_PROTOCOL  *SmmAccess;
  UINTN                     Size;

  Status = gBS->LocateProtocol (&gEfiSmmAccess2ProtocolGuid, NULL, (VOID **)&SmmAccess);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Size   = 0;
  Status = SmmAccess->GetCapabilities (SmmAccess, &Size, nullptr);
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return EFI_ERROR (Status) ? Status : EFI_SUCCESS;
  }

  Status = gSmst->SmmAllocatePool (EfiRuntimeServicesData, Size, (VOID **)&mSmramRanges);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Status = SmmAccess->GetCapabilities (SmmAccess, &Size, mSmramRanges);
  if (EFI_ERROR (Status)) {
    return Status;
  }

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
  if (mSmramRanges == nullptr) {
    return EFI_SUCCESS;
  }

  if (BufferInSmram (mSmramRanges)) {
    gSmst->SmmFreePool (mSmramRanges);
  } else {
    gBS->FreePool (mSmramRanges);
  }

  mSmramRanges     = nullptr;
  mSmramRangeCount = 0;
  return EFI_SUCCESS;
}
}
