/** @file
  Host stand-in for the AutoGen.h that an EDK II build generates for the
  TessaloranSmiTool application and force-includes into each of its sources:
  the module's GUID globals, its fixed-at-build PCD and the prototype of its
  entry point, all with C linkage.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef AUTOGEN_H_TESSALORAN_SMI_TOOL
#define AUTOGEN_H_TESSALORAN_SMI_TOOL

#ifdef __cplusplus
extern "C" {
#endif

#include <Uefi.h>
#include <Library/PcdLib.h>

extern GUID   gEfiCallerIdGuid;
extern CHAR8  *gEfiCallerBaseName;

extern EFI_GUID  gEdkiiPiSmmCommunicationRegionTableGuid;
extern EFI_GUID  gSmiFunctionCommunicationGuid;
extern EFI_GUID  gSecurityStatusVariableGuid;
extern EFI_GUID  gFpConfigVariableGuid;
extern EFI_GUID  gEfiShellParametersProtocolGuid;
extern EFI_GUID  gEfiMmCommunication2ProtocolGuid;
extern EFI_GUID  gEfiMpServiceProtocolGuid;

//
// PCD definitions, as the build generates them for a FixedAtBuild PCD.
//
#define _PCD_TOKEN_PcdSmiFunctionSwSmiValue          0U
#define _PCD_SIZE_PcdSmiFunctionSwSmiValue           1
#define _PCD_GET_MODE_SIZE_PcdSmiFunctionSwSmiValue  _PCD_SIZE_PcdSmiFunctionSwSmiValue
#define _PCD_VALUE_PcdSmiFunctionSwSmiValue          0xE6U
extern const UINT8  _gPcd_FixedAtBuild_PcdSmiFunctionSwSmiValue;
#define _PCD_GET_MODE_8_PcdSmiFunctionSwSmiValue     _gPcd_FixedAtBuild_PcdSmiFunctionSwSmiValue

EFI_STATUS
EFIAPI
TessaloranSmiToolEntryPoint (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

#ifdef __cplusplus
}
#endif

#endif
