/** @file
  Host stand-in for SmmServicesTableLib: the SMM services table of the module.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef SMM_SERVICES_TABLE_LIB_H_
#define SMM_SERVICES_TABLE_LIB_H_

#include <PiSmm.h>

extern EFI_SMM_SYSTEM_TABLE2  *gSmst;

#endif
