/** @file
  Host stand-in for the AutoGen.c of the SmiFunctionDispatcher module: the
  GUID globals, the PCD, and the lists of library constructors, module entry
  points and library destructors that the entry point glue walks.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "LibraryFrame.h"

extern "C" {
GUID   gEfiCallerIdGuid   = SMI_FUNCTION_DISPATCHER_FILE_GUID;
CHAR8  mCallerBaseName[]  = "SmiFunctionDispatcher";
CHAR8  *gEfiCallerBaseName = mCallerBaseName;

EFI_GUID  gSmiFunctionCommunicationGuid    = SMI_FUNCTION_COMMUNICATION_GUID;
EFI_GUID  gSmiFunctionDispatchProtocolGuid = SMI_FUNCTION_DISPATCH_PROTOCOL_GUID;
EFI_GUID  gEfiSmmCpuProtocolGuid           = EFI_SMM_CPU_PROTOCOL_GUID;
EFI_GUID  gEfiSmmSwDispatch2ProtocolGuid   = EFI_SMM_SW_DISPATCH2_PROTOCOL_GUID;
EFI_GUID  gEfiSmmBase2ProtocolGuid         = EFI_SMM_BASE2_PROTOCOL_GUID;
EFI_GUID  gEfiSmmAccess2ProtocolGuid       = EFI_SMM_ACCESS2_PROTOCOL_GUID;

const UINT8  _gPcd_FixedAtBuild_PcdSmiFunctionSwSmiValue = _PCD_VALUE_PcdSmiFunctionSwSmiValue;

//
// In dependency order: the services tables first, then the SMM memory
// allocation library, which needs both gBS and gSmst and holds the SMRAM
// ranges that the SmmMemLib stand-in checks buffers against.
//
EFI_STATUS
EFIAPI
ProcessLibraryConstructorList (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_STATUS  Status;

  Status = UefiBootServicesTableLibConstructor (ImageHandle, SystemTable);
  if (!EFI_ERROR (Status)) {
    Status = UefiRuntimeServicesTableLibConstructor (ImageHandle, SystemTable);
  }

  if (!EFI_ERROR (Status)) {
    Status = SmmServicesTableLibConstructor (ImageHandle, SystemTable);
  }

  if (!EFI_ERROR (Status)) {
    Status = SmmMemoryAllocationLibConstructor (ImageHandle, SystemTable);
  }

  return Status;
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
  SmmMemoryAllocationLibDestructor (ImageHandle, SystemTable);
}
}
