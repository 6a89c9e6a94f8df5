/** @file
  Host stand-in for the AutoGen.c that an EDK II build writes for the
  SmiFunctionDispatcher module: the GUID globals, the PCD, the library
  constructor and destructor lists and the entry point list, in the order
  and with the signatures of the package's own build (DXE_SMM_DRIVER, one
  entry point).

  The package's DSC gives the dispatcher UefiBootServicesTableLib,
  SmmServicesTableLib and SmmMemLib, whose constructors run in that order;
  SmmMemLib's destructor is the only one. The differences from the real
  file are those of the driver's AutoGen (no SetJump in the entry point
  list, no BaseLib PCDs).

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "LibraryFrame.h"

extern "C" {
GUID   gEfiCallerIdGuid      = SMI_FUNCTION_DISPATCHER_FILE_GUID;
GUID   gEdkiiDscPlatformGuid = TESSALORAN_PKG_PLATFORM_GUID;
CHAR8  mCallerBaseName[]     = "SmiFunctionDispatcher";
CHAR8  *gEfiCallerBaseName   = mCallerBaseName;

EFI_GUID  gSmiFunctionCommunicationGuid    = SMI_FUNCTION_COMMUNICATION_GUID;
EFI_GUID  gSmiFunctionDispatchProtocolGuid = SMI_FUNCTION_DISPATCH_PROTOCOL_GUID;
EFI_GUID  gEfiSmmCpuProtocolGuid           = EFI_SMM_CPU_PROTOCOL_GUID;
EFI_GUID  gEfiSmmSwDispatch2ProtocolGuid   = EFI_SMM_SW_DISPATCH2_PROTOCOL_GUID;
EFI_GUID  gEfiSmmBase2ProtocolGuid         = EFI_SMM_BASE2_PROTOCOL_GUID;
EFI_GUID  gEfiSmmAccess2ProtocolGuid       = EFI_SMM_ACCESS2_PROTOCOL_GUID;

const UINT8  _gPcd_FixedAtBuild_PcdSmiFunctionSwSmiValue = _PCD_VALUE_PcdSmiFunctionSwSmiValue;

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

  Status = SmmServicesTableLibConstructor (ImageHandle, SystemTable);
  (VOID)Status;

  Status = SmmMemLibConstructor (ImageHandle, SystemTable);
  (VOID)Status;
}

VOID
EFIAPI
ProcessLibraryDestructorList (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_STATUS  Status;

  Status = SmmMemLibDestructor (ImageHandle, SystemTable);
  (VOID)Status;
}

const UINT32  _gUefiDriverRevision = 0x00000000U;
const UINT32  _gDxeRevision        = 0x0001000AU;

static EFI_STATUS  mDriverEntryPointStatus;

VOID
EFIAPI
ExitDriver (
  IN EFI_STATUS  Status
  )
{
  if (!EFI_ERROR (Status) || EFI_ERROR (mDriverEntryPointStatus)) {
    mDriverEntryPointStatus = Status;
  }
}

EFI_STATUS
EFIAPI
ProcessModuleEntryPointList (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  mDriverEntryPointStatus = EFI_LOAD_ERROR;

  ExitDriver (SmiFunctionDispatcherEntryPoint (ImageHandle, SystemTable));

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
