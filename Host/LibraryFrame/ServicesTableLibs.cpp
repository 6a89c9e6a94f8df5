/** @file
  Host stand-ins for UefiBootServicesTableLib, UefiRuntimeServicesTableLib and
  SmmServicesTableLib: the constructors that record the image handle and the
  services tables for the rest of the image.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "LibraryFrame.h"

extern "C" {
EFI_HANDLE             gImageHandle;
EFI_SYSTEM_TABLE       *gST;
EFI_BOOT_SERVICES      *gBS;
EFI_RUNTIME_SERVICES   *gRT;
EFI_SMM_SYSTEM_TABLE2  *gSmst;

EFI_STATUS
EFIAPI
UefiBootServicesTableLibConstructor (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  gImageHandle = ImageHandle;
  gST          = SystemTable;
  gBS          = SystemTable->BootServices;
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
UefiRuntimeServicesTableLibConstructor (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  gRT = SystemTable->RuntimeServices;
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
SmmServicesTableLibConstructor (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_STATUS              Status;
  EFI_SMM_BASE2_PROTOCOL  *SmmBase2;

  Status = SystemTable->BootServices->LocateProtocol (&gEfiSmmBase2ProtocolGuid, NULL, (VOID **)&SmmBase2);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  return SmmBase2->GetSmstLocation (SmmBase2, &gSmst);
}
}
