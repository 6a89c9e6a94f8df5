/** @file
  Host stand-in for the AutoGen.c of the SmiFunctionDispatcher module: the
  GUID globals, the PCD, and the lists of library constructors, module entry
  points and library destructors that the entry point glue walks.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "LibraryInstances.h"

extern "C" {
GUID   gEfiCallerIdGuid      = SMI_FUNCTION_DISPATCHER_FILE_GUID;
GUID   gEdkiiDscPlatformGuid = TESSALORAN_PKG_PLATFORM_GUID;
CHAR8  mCallerBaseName[]  = "SmiFunctionDispatcher";
CHAR8  *gEfiCallerBaseName = mCallerBaseName;

EFI_GUID  gSmiFunctionCommunicationGuid    = SMI_FUNCTION_COMMUNICATION_GUID;
EFI_GUID  gSmiFunctionDispatchProtocolGuid = SMI_FUNCTION_DISPATCH_PROTOCOL_GUID;
EFI_GUID  gEfiSmmCpuProtocolGuid           = EFI_SMM_CPU_PROTOCOL_GUID;
EFI_GUID  gEfiSmmSwDispatch2ProtocolGuid   = EFI_SMM_SW_DISPATCH2_PROTOCOL_GUID;
EFI_GUID  gEfiSmmReadyToLockProtocolGuid   = EFI_SMM_READY_TO_LOCK_PROTOCOL_GUID;
EFI_GUID  gEfiSmmBase2ProtocolGuid         = EFI_SMM_BASE2_PROTOCOL_GUID;
EFI_GUID  gEfiMmBaseProtocolGuid           = EFI_MM_BASE_PROTOCOL_GUID;
EFI_GUID  gEfiSmmAccess2ProtocolGuid       = EFI_SMM_ACCESS2_PROTOCOL_GUID;

const UINT8  _gPcd_FixedAtBuild_PcdSmiFunctionSwSmiValue   = _PCD_VALUE_PcdSmiFunctionSwSmiValue;
const UINT8  _gPcd_FixedAtBuild_PcdApmSmiSourceIdleCommand = _PCD_VALUE_PcdApmSmiSourceIdleCommand;
const UINT16 _gPcd_FixedAtBuild_PcdApmSmiSourceAcpiPmBase  = _PCD_VALUE_PcdApmSmiSourceAcpiPmBase;

//
// In the order the build lists them for this module: the services tables
// (gMmst for the module, gSmst for SmmMemLib and the SMM memory allocation
// library), then the SMM memory allocation library, which needs both gBS
// and gSmst and holds the SMRAM ranges that the SmmMemLib stand-in checks buffers
// against. The real list also runs the constructors of UefiRuntimeServicesTableLib,
// UefiLib, HobLib and DxeServicesTableLib, which SmmMemLib's instance pulls
// in and nothing of this module calls; it asserts on each status, which
// with the DSC's DebugLib instance compiles to nothing.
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

  Status = MmServicesTableLibConstructor (ImageHandle, SystemTable);
  (VOID)Status;

  Status = SmmServicesTableLibConstructor (ImageHandle, SystemTable);
  (VOID)Status;

  Status = SmmMemoryAllocationLibConstructor (ImageHandle, SystemTable);
  (VOID)Status;
}

EFI_STATUS
EFIAPI
ProcessModuleEntryPointList (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  return SmiFunctionDispatcherEntryPoint (ImageHandle, SystemTable);
}

VOID
EFIAPI
ProcessLibraryDestructorList (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_STATUS  Status;

  Status = SmmMemoryAllocationLibDestructor (ImageHandle, SystemTable);
  (VOID)Status;
}

const UINT32  _gUefiDriverRevision = 0x00000000U;
const UINT32  _gDxeRevision        = 0x0001000AU;
const UINT8   _gDriverUnloadImageCount = 0U;
}
