/** @file
  Host stand-in for the AutoGen.h that an EDK II build generates for the
  TessaloranSmiServicesStandaloneMm module and force-includes into each of
  its sources: the module's GUID globals and the prototype of its entry
  point, all with C linkage.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef AUTOGEN_H_TESSALORAN_SMI_SERVICES_STANDALONE_MM
#define AUTOGEN_H_TESSALORAN_SMI_SERVICES_STANDALONE_MM

#ifdef __cplusplus
extern "C" {
#endif

#include <PiMm.h>

extern GUID   gEfiCallerIdGuid;
extern GUID   gEdkiiDscPlatformGuid;
extern CHAR8  *gEfiCallerBaseName;

extern EFI_GUID  gSecurityStatusVariableGuid;
extern EFI_GUID  gFpConfigVariableGuid;
extern EFI_GUID  gSmiFunctionDispatchProtocolGuid;
extern EFI_GUID  gEfiSmmVariableProtocolGuid;

EFI_STATUS
EFIAPI
SmiServicesStandaloneMmEntryPoint (
  IN EFI_HANDLE           ImageHandle,
  IN EFI_MM_SYSTEM_TABLE  *MmSystemTable
  );

#ifdef __cplusplus
}
#endif

#endif
