/** @file
  Host stand-in for the AutoGen.h that an EDK II build generates for the
  ApmSmiSourceLibCommandByte library instance, a BASE library: the base types, the
  caller's name and the fixed-at-build PCD it reads, whose value the module
  that links the instance defines. Used where the instance is compiled on
  its own (make footprint); the host images compile it with their module's
  AutoGen.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef AUTOGEN_H_APM_SMI_SOURCE_LIB_COMMAND_BYTE
#define AUTOGEN_H_APM_SMI_SOURCE_LIB_COMMAND_BYTE

#ifdef __cplusplus
extern "C" {
#endif

#include <Base.h>
#include <Library/PcdLib.h>

extern GUID   gEfiCallerIdGuid;
extern CHAR8  *gEfiCallerBaseName;

#define _PCD_TOKEN_PcdApmSmiSourceIdleCommand          0U
#define _PCD_SIZE_PcdApmSmiSourceIdleCommand           1
#define _PCD_GET_MODE_SIZE_PcdApmSmiSourceIdleCommand  _PCD_SIZE_PcdApmSmiSourceIdleCommand
#define _PCD_VALUE_PcdApmSmiSourceIdleCommand          0x00U
extern const UINT8  _gPcd_FixedAtBuild_PcdApmSmiSourceIdleCommand;
#define _PCD_GET_MODE_8_PcdApmSmiSourceIdleCommand     _gPcd_FixedAtBuild_PcdApmSmiSourceIdleCommand

#ifdef __cplusplus
}
#endif

#endif
