/** @file
  Host stand-ins for UefiBootServicesTableLib and SmmServicesTableLib: the
  constructors that record the image handle and the services tables for the
  rest of the image. As upstream, neither reports a failure: the SMM
  services table library relies on the module's depex (its own [Depex]
  names the SMM base protocol) to be started only once the protocol is
  there.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "LibraryInstances.h"

extern "C" {
EFI_HANDLE             gImageHandle;
EFI_SYSTEM_TABLE       *gST;
EFI_BOOT_SERVICES      *gBS;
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
SmmServicesTableLibConstructor (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_SMM_BASE2_PROTOCOL  *SmmBase2;

  //
  // Through the system table, not gBS, as upstream does, so that the library
  // does not need UefiBootServicesTableLib.
  //
  SmmBase2 = nullptr;
  SystemTable->BootServices->LocateProtocol (&gEfiSmmBase2ProtocolGuid, NULL, (VOID **)&SmmBase2);
  SmmBase2->GetSmstLocation (SmmBase2, &gSmst);
  return EFI_SUCCESS;
}
}
