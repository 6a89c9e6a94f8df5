/** @file
  Host stand-in for the AutoGen.h that an EDK II build generates for the
  SmiFunctionDispatcherStandaloneMm module and force-includes into each of
  its sources: the module's GUID globals, its fixed-at-build PCD and the
  prototype of its entry point, all with C linkage.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef AUTOGEN_H_SMI_FUNCTION_DISPATCHER_STANDALONE_MM
#define AUTOGEN_H_SMI_FUNCTION_DISPATCHER_STANDALONE_MM

#ifdef __cplusplus
extern "C" {
#endif

#include <PiMm.h>
#include <Library/PcdLib.h>

extern GUID   gEfiCallerIdGuid;
extern CHAR8  *gEfiCallerBaseName;

extern EFI_GUID  gSmiFunctionCommunicationGuid;
extern EFI_GUID  gSmiFunctionDispatchProtocolGuid;
extern EFI_GUID  gEfiSmmCpuProtocolGuid;
extern EFI_GUID  gEfiSmmSwDispatch2ProtocolGuid;
extern EFI_GUID  gEfiSmmReadyToLockProtocolGuid;

//
// PCD definitions, as the build generates them for a FixedAtBuild PCD.
//
#define _PCD_TOKEN_PcdSmiFunctionSwSmiValue          0U
#define _PCD_SIZE_PcdSmiFunctionSwSmiValue           1
#define _PCD_GET_MODE_SIZE_PcdSmiFunctionSwSmiValue  _PCD_SIZE_PcdSmiFunctionSwSmiValue
#define _PCD_VALUE_PcdSmiFunctionSwSmiValue          0xE6U
extern const UINT8  _gPcd_FixedAtBuild_PcdSmiFunctionSwSmiValue;
#define _PCD_GET_MODE_8_PcdSmiFunctionSwSmiValue     _gPcd_FixedAtBuild_PcdSmiFunctionSwSmiValue

//
// The PCDs of the ApmSmiSourceLib instances, as in the module's traditional
// AutoGen.
//
#define _PCD_TOKEN_PcdApmSmiSourceIdleCommand          0U
#define _PCD_SIZE_PcdApmSmiSourceIdleCommand           1
#define _PCD_GET_MODE_SIZE_PcdApmSmiSourceIdleCommand  _PCD_SIZE_PcdApmSmiSourceIdleCommand
#define _PCD_VALUE_PcdApmSmiSourceIdleCommand          0x00U
extern const UINT8  _gPcd_FixedAtBuild_PcdApmSmiSourceIdleCommand;
#define _PCD_GET_MODE_8_PcdApmSmiSourceIdleCommand     _gPcd_FixedAtBuild_PcdApmSmiSourceIdleCommand

#define _PCD_TOKEN_PcdApmSmiSourceAcpiPmBase          0U
#define _PCD_SIZE_PcdApmSmiSourceAcpiPmBase           2
#define _PCD_GET_MODE_SIZE_PcdApmSmiSourceAcpiPmBase  _PCD_SIZE_PcdApmSmiSourceAcpiPmBase
#define _PCD_VALUE_PcdApmSmiSourceAcpiPmBase          0x0600U
extern const UINT16  _gPcd_FixedAtBuild_PcdApmSmiSourceAcpiPmBase;
#define _PCD_GET_MODE_16_PcdApmSmiSourceAcpiPmBase    _gPcd_FixedAtBuild_PcdApmSmiSourceAcpiPmBase

EFI_STATUS
EFIAPI
SmiFunctionDispatcherStandaloneMmEntryPoint (
  IN EFI_HANDLE           ImageHandle,
  IN EFI_MM_SYSTEM_TABLE  *MmSystemTable
  );

#ifdef __cplusplus
}
#endif

#endif
