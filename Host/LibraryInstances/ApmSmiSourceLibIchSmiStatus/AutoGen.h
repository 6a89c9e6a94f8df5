/** @file
  Host stand-in for the AutoGen.h that an EDK II build generates for the
  ApmSmiSourceLibIchSmiStatus library instance, a BASE library: the base types, the
  caller's name and the fixed-at-build PCD it reads, whose value the module
  that links the instance defines. Used where the instance is compiled on
  its own (make footprint); the host images compile it with their module's
  AutoGen.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef AUTOGEN_H_APM_SMI_SOURCE_LIB_ICH_SMI_STATUS
#define AUTOGEN_H_APM_SMI_SOURCE_LIB_ICH_SMI_STATUS

#ifdef __cplusplus
extern "C" {
#endif

#include <Base.h>
#include <Library/PcdLib.h>

extern GUID   gEfiCallerIdGuid;
extern CHAR8  *gEfiCallerBaseName;

#define _PCD_TOKEN_PcdApmSmiSourceAcpiPmBase          0U
#define _PCD_SIZE_PcdApmSmiSourceAcpiPmBase           2
#define _PCD_GET_MODE_SIZE_PcdApmSmiSourceAcpiPmBase  _PCD_SIZE_PcdApmSmiSourceAcpiPmBase
#define _PCD_VALUE_PcdApmSmiSourceAcpiPmBase          0x0600U
extern const UINT16  _gPcd_FixedAtBuild_PcdApmSmiSourceAcpiPmBase;
#define _PCD_GET_MODE_16_PcdApmSmiSourceAcpiPmBase     _gPcd_FixedAtBuild_PcdApmSmiSourceAcpiPmBase

#ifdef __cplusplus
}
#endif

#endif
