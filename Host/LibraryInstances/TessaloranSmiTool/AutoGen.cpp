/** @file
  Host stand-in for the AutoGen.c of the TessaloranSmiTool application: the
  GUID globals, the PCD, and the lists of library constructors, module entry
  points and library destructors that the entry point glue walks.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

extern "C" {
#include "AutoGen.h"
#include <Guid/FpConfigVariable.h>
#include <Guid/PiSmmCommunicationRegionTable.h>
#include <Guid/SecurityStatusVariable.h>
#include <Protocol/MmCommunication2.h>
#include <Protocol/MpService.h>
#include <Protocol/ShellParameters.h>
#include <Protocol/SmiFunctionDispatch.h>
#include "HostProcessor.h"

EFI_STATUS EFIAPI UefiBootServicesTableLibConstructor (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
EFI_STATUS EFIAPI UefiRuntimeServicesTableLibConstructor (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);

///
/// FILE_GUID of TessaloranSmiTool.inf.
///
GUID   gEfiCallerIdGuid   = { 0x365de6eb, 0xcade, 0x4f8b, { 0xaf, 0xfa, 0x79, 0x7e, 0x34, 0xfc, 0xbc, 0x61 } };
CHAR8  mCallerBaseName[]  = "TessaloranSmiTool";
CHAR8  *gEfiCallerBaseName = mCallerBaseName;

EFI_GUID  gEdkiiPiSmmCommunicationRegionTableGuid = EDKII_PI_SMM_COMMUNICATION_REGION_TABLE_GUID;
EFI_GUID  gSmiFunctionCommunicationGuid           = SMI_FUNCTION_COMMUNICATION_GUID;
EFI_GUID  gSecurityStatusVariableGuid             = SECURITY_STATUS_VARIABLE_GUID;
EFI_GUID  gFpConfigVariableGuid                   = FP_CONFIG_VARIABLE_GUID;
EFI_GUID  gEfiShellParametersProtocolGuid         = EFI_SHELL_PARAMETERS_PROTOCOL_GUID;
EFI_GUID  gEfiMmCommunication2ProtocolGuid        = EFI_MM_COMMUNICATION2_PROTOCOL_GUID;
EFI_GUID  gEfiMpServiceProtocolGuid               = EFI_MP_SERVICES_PROTOCOL_GUID;

//
// Not in the module's AutoGen: the host version of RaiseSmiFunction needs it.
//
EFI_GUID  gHostProcessorProtocolGuid = HOST_PROCESSOR_PROTOCOL_GUID;

const UINT8  _gPcd_FixedAtBuild_PcdSmiFunctionSwSmiValue = _PCD_VALUE_PcdSmiFunctionSwSmiValue;

VOID
EFIAPI
ProcessLibraryConstructorList (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  UefiBootServicesTableLibConstructor (ImageHandle, SystemTable);
  UefiRuntimeServicesTableLibConstructor (ImageHandle, SystemTable);
}

EFI_STATUS
EFIAPI
ProcessModuleEntryPointList (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  return TessaloranSmiToolEntryPoint (ImageHandle, SystemTable);
}

VOID
EFIAPI
ProcessLibraryDestructorList (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
}
}
