/** @file
  Host stand-in for the AutoGen.c of the SecurityStatusLock module: the GUID
  globals, and the lists of library constructors, module entry points and
  library destructors that the entry point glue walks.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "LibraryInstances.h"

extern "C" {
GUID   gEfiCallerIdGuid      = SECURITY_STATUS_LOCK_FILE_GUID;
GUID   gEdkiiDscPlatformGuid = TESSALORAN_PKG_PLATFORM_GUID;
CHAR8  mCallerBaseName[]     = "SecurityStatusLock";
CHAR8  *gEfiCallerBaseName   = mCallerBaseName;

EFI_GUID  gSecurityStatusVariableGuid   = SECURITY_STATUS_VARIABLE_GUID;
EFI_GUID  gEfiSmmVariableProtocolGuid   = EFI_SMM_VARIABLE_PROTOCOL_GUID;
EFI_GUID  gEdkiiSmmVarCheckProtocolGuid = EDKII_SMM_VAR_CHECK_PROTOCOL_GUID;
EFI_GUID  gEfiSmmBase2ProtocolGuid      = EFI_SMM_BASE2_PROTOCOL_GUID;

//
// The services tables' constructors are the only ones; nothing has a
// destructor. The real list asserts on each status, which with the DSC's
// DebugLib instance compiles to nothing.
//
VOID
EFIAPI
ProcessLibraryConstructorList (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_STATUS  Status;

  Status = UefiBootServicesTableLibConstructor (ImageHandle, SystemTable);
  (VOID)Status;

  Status = SmmServicesTableLibConstructor (ImageHandle, SystemTable);
  (VOID)Status;
}

EFI_STATUS
EFIAPI
ProcessModuleEntryPointList (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  return SecurityStatusLockEntryPoint (ImageHandle, SystemTable);
}

VOID
EFIAPI
ProcessLibraryDestructorList (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
}

const UINT32  _gUefiDriverRevision     = 0x00000000U;
const UINT32  _gDxeRevision            = 0x0001000AU;
const UINT8   _gDriverUnloadImageCount = 0U;
}
