/** @file
  Host stand-in for the AutoGen.c of the SmiFunctionDispatcherStandaloneMm
  module: the GUID globals, the PCD, and the lists of library constructors,
  module entry points and library destructors that the entry point glue
  walks. Its only library constructor is StandaloneMmServicesTableLib's; it
  links no SmmMemLib and no memory allocation library, and nothing has a
  destructor. The PCDs are those of the module and of its ApmSmiSourceLib.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "StandaloneMmLibraryInstances.h"

extern "C" {
GUID   gEfiCallerIdGuid      = SMI_FUNCTION_DISPATCHER_STANDALONE_MM_FILE_GUID;
GUID   gEdkiiDscPlatformGuid = TESSALORAN_PKG_PLATFORM_GUID;
CHAR8  mCallerBaseName[]     = "SmiFunctionDispatcherStandaloneMm";
CHAR8  *gEfiCallerBaseName   = mCallerBaseName;

EFI_GUID  gSmiFunctionCommunicationGuid    = SMI_FUNCTION_COMMUNICATION_GUID;
EFI_GUID  gSmiFunctionDispatchProtocolGuid = SMI_FUNCTION_DISPATCH_PROTOCOL_GUID;
EFI_GUID  gEfiSmmCpuProtocolGuid           = EFI_SMM_CPU_PROTOCOL_GUID;
EFI_GUID  gEfiSmmSwDispatch2ProtocolGuid   = EFI_SMM_SW_DISPATCH2_PROTOCOL_GUID;
EFI_GUID  gEfiSmmReadyToLockProtocolGuid   = EFI_SMM_READY_TO_LOCK_PROTOCOL_GUID;

const UINT8   _gPcd_FixedAtBuild_PcdSmiFunctionSwSmiValue   = _PCD_VALUE_PcdSmiFunctionSwSmiValue;
const UINT8   _gPcd_FixedAtBuild_PcdApmSmiSourceIdleCommand = _PCD_VALUE_PcdApmSmiSourceIdleCommand;
const UINT16  _gPcd_FixedAtBuild_PcdApmSmiSourceAcpiPmBase  = _PCD_VALUE_PcdApmSmiSourceAcpiPmBase;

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

const UINT32  _gMmRevision = 0x00010032U;

EFI_STATUS
EFIAPI
ProcessModuleEntryPointList (
  IN EFI_HANDLE           ImageHandle,
  IN EFI_MM_SYSTEM_TABLE  *MmSystemTable
  )
{
  return SmiFunctionDispatcherStandaloneMmEntryPoint (ImageHandle, MmSystemTable);
}

VOID
EFIAPI
ProcessLibraryDestructorList (
  IN EFI_HANDLE           ImageHandle,
  IN EFI_MM_SYSTEM_TABLE  *MmSystemTable
  )
{
}

const UINT8  _gDriverUnloadImageCount = 0U;
}
