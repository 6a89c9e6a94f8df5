/** @file
  The host's library instances of a Standalone MM image: the EDK II library
  instances that an MM_STANDALONE module links (StandaloneMmDriverEntryPoint,
  StandaloneMmServicesTableLib), as much of them as the modules reach, and
  the AutoGen lists that call them, all with the MM system table where a
  DXE SMM driver's instances have the EFI system table. Nothing here knows the
  boot or runtime services.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef STANDALONE_MM_LIBRARY_FRAME_H_
#define STANDALONE_MM_LIBRARY_FRAME_H_

extern "C" {
#include "PackageGuids.h"
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MmServicesTableLib.h>

EFI_STATUS EFIAPI StandaloneMmServicesTableLibConstructor (IN EFI_HANDLE ImageHandle, IN EFI_MM_SYSTEM_TABLE *MmSystemTable);

VOID EFIAPI       ProcessLibraryConstructorList (IN EFI_HANDLE ImageHandle, IN EFI_MM_SYSTEM_TABLE *MmSystemTable);
EFI_STATUS EFIAPI ProcessModuleEntryPointList (IN EFI_HANDLE ImageHandle, IN EFI_MM_SYSTEM_TABLE *MmSystemTable);
VOID EFIAPI       ProcessLibraryDestructorList (IN EFI_HANDLE ImageHandle, IN EFI_MM_SYSTEM_TABLE *MmSystemTable);
EFI_STATUS EFIAPI ProcessModuleUnloadList (IN EFI_HANDLE ImageHandle);

extern const UINT32  _gMmRevision;
extern const UINT8   _gDriverUnloadImageCount;

EFI_STATUS EFIAPI _ModuleEntryPoint (IN EFI_HANDLE ImageHandle, IN EFI_MM_SYSTEM_TABLE *MmSystemTable);
}

#endif
