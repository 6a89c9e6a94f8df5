/** @file
  Host stand-in for the SMM variable protocol: the variable services as SMM
  code reaches them.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef SMM_VARIABLE_H_
#define SMM_VARIABLE_H_

#include <Uefi.h>

#define EFI_SMM_VARIABLE_PROTOCOL_GUID \
  { \
    0xed32d533, 0x99e6, 0x4209, { 0x9c, 0xc0, 0x2d, 0x72, 0xcd, 0xd9, 0x98, 0xa7 } \
  }

typedef struct _EFI_SMM_VARIABLE_PROTOCOL EFI_SMM_VARIABLE_PROTOCOL;

struct _EFI_SMM_VARIABLE_PROTOCOL {
  EFI_GET_VARIABLE              SmmGetVariable;
  EFI_GET_NEXT_VARIABLE_NAME    SmmGetNextVariableName;
  EFI_SET_VARIABLE              SmmSetVariable;
  EFI_QUERY_VARIABLE_INFO       SmmQueryVariableInfo;
};

extern EFI_GUID  gEfiSmmVariableProtocolGuid;

#endif
