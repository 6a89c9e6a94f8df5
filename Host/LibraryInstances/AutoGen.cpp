/** @file
  Host stand-in for the AutoGen.c that an EDK II build writes for the
  TessaloranSmiServices module: the GUID globals, the library constructor
  and destructor lists, and the entry point list, in the order and with the
  signatures of the package's own build (DXE_SMM_DRIVER, one entry point).

  The package's DSC gives the driver UefiBootServicesTableLib and
  MmServicesTableLib, whose constructors are the only ones; nothing has a
  destructor. With TESSALORAN_LIBRARIES_SMM_MEMORY_ALLOCATION the library instances are those
  of a platform whose library instances pull in the SMM MemoryAllocationLib
  (and with it SmmServicesTableLib): its constructor runs last and its
  destructor is the only one.

  gEfiSmmBase2ProtocolGuid is the GUID of SmmServicesTableLib, whose host
  stand-in shares its source with UefiBootServicesTableLib's.

  Differences from the real file, none of which a driver can see:
  - Fixed-at-build PCDs of BaseLib and the SKU array are left out; nothing
    in the image reads them.
  - gEfiLoadedImageProtocolGuid, which UefiDriverEntryPoint names for the
    unload handler it installs only when a module has one, is left out with
    that handler.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "LibraryInstances.h"

extern "C" {
GUID   gEfiCallerIdGuid      = TESSALORAN_SMI_SERVICES_FILE_GUID;
GUID   gEdkiiDscPlatformGuid = TESSALORAN_PKG_PLATFORM_GUID;
CHAR8  mCallerBaseName[]     = "OrvaneTessaloranSmiServices";
CHAR8  *gEfiCallerBaseName   = mCallerBaseName;

EFI_GUID  gSecurityStatusVariableGuid      = SECURITY_STATUS_VARIABLE_GUID;
EFI_GUID  gFpConfigVariableGuid            = FP_CONFIG_VARIABLE_GUID;
EFI_GUID  gSmiFunctionDispatchProtocolGuid = SMI_FUNCTION_DISPATCH_PROTOCOL_GUID;
EFI_GUID  gEfiSmmVariableProtocolGuid      = EFI_SMM_VARIABLE_PROTOCOL_GUID;
EFI_GUID  gEdkiiSmmVarCheckProtocolGuid    = EDKII_SMM_VAR_CHECK_PROTOCOL_GUID;
EFI_GUID  gEfiSmmBase2ProtocolGuid         = EFI_SMM_BASE2_PROTOCOL_GUID;
EFI_GUID  gEfiMmBaseProtocolGuid           = EFI_MM_BASE_PROTOCOL_GUID;
#ifdef TESSALORAN_LIBRARIES_SMM_MEMORY_ALLOCATION
EFI_GUID  gEfiSmmAccess2ProtocolGuid = EFI_SMM_ACCESS2_PROTOCOL_GUID;
#endif

VOID
EFIAPI
ProcessLibraryConstructorList (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_STATUS  Status;

  //
  // The real list asserts on each status; with the DSC's DebugLib instance
  // the assertions compile to nothing.
  //
  Status = UefiBootServicesTableLibConstructor (ImageHandle, SystemTable);
  (VOID)Status;

  Status = MmServicesTableLibConstructor (ImageHandle, SystemTable);
  (VOID)Status;

 #ifdef TESSALORAN_LIBRARIES_SMM_MEMORY_ALLOCATION
  Status = SmmServicesTableLibConstructor (ImageHandle, SystemTable);
  (VOID)Status;

  Status = SmmMemoryAllocationLibConstructor (ImageHandle, SystemTable);
  (VOID)Status;
 #endif
}

VOID
EFIAPI
ProcessLibraryDestructorList (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
 #ifdef TESSALORAN_LIBRARIES_SMM_MEMORY_ALLOCATION
  EFI_STATUS  Status;

  Status = SmmMemoryAllocationLibDestructor (ImageHandle, SystemTable);
  (VOID)Status;
 #endif
}

const UINT32  _gUefiDriverRevision = 0x00000000U;
const UINT32  _gDxeRevision        = 0x0001000AU;

static BASE_LIBRARY_JUMP_BUFFER  mJumpContext;
static EFI_STATUS                mDriverEntryPointStatus;

//
// Every way out of the entry point list goes through ExitDriver, which
// keeps the first success (or, failing any, the last error) and returns
// to the list's frame; a module that calls it to leave early leaves there.
//
VOID
EFIAPI
ExitDriver (
  IN EFI_STATUS  Status
  )
{
  if (!EFI_ERROR (Status) || EFI_ERROR (mDriverEntryPointStatus)) {
    mDriverEntryPointStatus = Status;
  }

  LongJump (&mJumpContext, (UINTN)-1);
}

EFI_STATUS
EFIAPI
ProcessModuleEntryPointList (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  mDriverEntryPointStatus = EFI_LOAD_ERROR;

  if (SetJump (&mJumpContext) == 0) {
    ExitDriver (SmiServicesEntryPoint (ImageHandle, SystemTable));
  }

  return mDriverEntryPointStatus;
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
