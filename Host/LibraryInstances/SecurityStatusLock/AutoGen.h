/** @file
  Host stand-in for the AutoGen.h that an EDK II build generates for the
  SecurityStatusLock module and force-includes into its source: the module's
  GUID globals and the prototype of its entry point, all with C linkage.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef AUTOGEN_H_SECURITY_STATUS_LOCK
#define AUTOGEN_H_SECURITY_STATUS_LOCK

#ifdef __cplusplus
extern "C" {
#endif

#include <Uefi.h>
#include <PiSmm.h>

extern GUID   gEfiCallerIdGuid;
extern CHAR8  *gEfiCallerBaseName;

extern EFI_GUID  gSecurityStatusVariableGuid;
extern EFI_GUID  gEfiSmmVariableProtocolGuid;
extern EFI_GUID  gEdkiiSmmVarCheckProtocolGuid;
extern EFI_GUID  gEfiSmmBase2ProtocolGuid;

EFI_STATUS
EFIAPI
SecurityStatusLockEntryPoint (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  );

#ifdef __cplusplus
}
#endif

#endif
