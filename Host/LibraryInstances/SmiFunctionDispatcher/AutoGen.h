/** @file
  Host stand-in for the AutoGen.h that an EDK II build generates for the
  SmiFunctionDispatcher module and force-includes into each of its sources:
  the module's GUID globals, its fixed-at-build PCD and the prototype of its
  entry point, all with C linkage.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef AUTOGEN_H_SMI_FUNCTION_DISPATCHER
#define AUTOGEN_H_SMI_FUNCTION_DISPATCHER

#ifdef __cplusplus
extern "C" {
#endif

#include <Uefi.h>
#include <PiSmm.h>
#include <Library/PcdLib.h>

extern GUID   gEfiCallerIdGuid;
extern CHAR8  *gEfiCallerBaseName;

extern EFI_GUID  gSmiFunctionCommunicationGuid;
extern EFI_GUID  gSmiFunctionDispatchProtocolGuid;
extern EFI_GUID  gEfiSmmCpuProtocolGuid;
extern EFI_GUID  gEfiSmmSwDispatch2ProtocolGuid;
extern EFI_GUID  gEfiSmmReadyToLockProtocolGuid;
extern EFI_GUID  gEfiSmmBase2ProtocolGuid;
extern EFI_GUID  gEfiMmBaseProtocolGuid;
extern EFI_GUID  gEfiSmmAccess2ProtocolGuid;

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
// The PCDs of the two ApmSmiSourceLib instances, which the module's AutoGen
// carries for the instance it links (the host builds an image with each,
// from one AutoGen).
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
SmiFunctionDispatcherEntryPoint (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

#ifdef __cplusplus
}
#endif

#endif
