/** @file
  Host stand-in for the AutoGen.c that an EDK II build writes for the
  TessaloranSmiServicesStandaloneMm module: the GUID globals, the library
  constructor and destructor lists, and the entry point list, in the order
  and with the signatures of the package's own build (MM_STANDALONE, one
  entry point, which the list calls and returns, with no jump buffer).

  The package's DSC gives the module StandaloneMmServicesTableLib, whose
  constructor is the only one; nothing has a destructor.

  Differences from the real file, none of which a driver can see:
  - Fixed-at-build PCDs of BaseLib and the SKU array are left out; nothing
    in the image reads them.
  - gEfiLoadedImageProtocolGuid, which StandaloneMmDriverEntryPoint names for
    the unload handler it installs only when a module has one, is left out
    with that handler.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "StandaloneMmLibraryInstances.h"

extern "C" {
GUID   gEfiCallerIdGuid      = TESSALORAN_SMI_SERVICES_STANDALONE_MM_FILE_GUID;
GUID   gEdkiiDscPlatformGuid = TESSALORAN_PKG_PLATFORM_GUID;
CHAR8  mCallerBaseName[]     = "OrvaneTessaloranSmiServicesStandaloneMm";
CHAR8  *gEfiCallerBaseName   = mCallerBaseName;

EFI_GUID  gSecurityStatusVariableGuid      = SECURITY_STATUS_VARIABLE_GUID;
EFI_GUID  gFpConfigVariableGuid            = FP_CONFIG_VARIABLE_GUID;
EFI_GUID  gSmiFunctionDispatchProtocolGuid = SMI_FUNCTION_DISPATCH_PROTOCOL_GUID;
EFI_GUID  gEfiSmmVariableProtocolGuid      = EFI_SMM_VARIABLE_PROTOCOL_GUID;
EFI_GUID  gEdkiiSmmVarCheckProtocolGuid    = EDKII_SMM_VAR_CHECK_PROTOCOL_GUID;

VOID
EFIAPI
ProcessLibraryConstructorList (
  IN EFI_HANDLE           ImageHandle,
  IN EFI_MM_SYSTEM_TABLE  *MmSystemTable
  )
{
  EFI_STATUS  Status;

  Status = StandaloneMmServicesTableLibConstructor (ImageHandle, MmSystemTable);
  (VOID)Status;
}

VOID
EFIAPI
ProcessLibraryDestructorList (
  IN EFI_HANDLE           ImageHandle,
  IN EFI_MM_SYSTEM_TABLE  *MmSystemTable
  )
{
}

const UINT32  _gMmRevision = 0x00010032U;

EFI_STATUS
EFIAPI
ProcessModuleEntryPointList (
  IN EFI_HANDLE           ImageHandle,
  IN EFI_MM_SYSTEM_TABLE  *MmSystemTable
  )
{
  return SmiServicesStandaloneMmEntryPoint (ImageHandle, MmSystemTable);
}

const UINT8  _gDriverUnloadImageCount = 0U;

EFI_STATUS
EFIAPI
ProcessModuleUnloadList (
  IN EFI_HANDLE  ImageHandle
  )
{
  return EFI_SUCCESS;
}
}
