/** @file
  Host stand-in for MmServicesTableLib: the MM services table of the module,
  in both flavours (MdePkg's instance for DXE_SMM_DRIVER takes it from the MM
  base protocol, StandaloneMmServicesTableLib from the entry point's
  argument).

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef MM_SERVICES_TABLE_LIB_H_
#define MM_SERVICES_TABLE_LIB_H_

#include <PiMm.h>

extern EFI_MM_SYSTEM_TABLE  *gMmst;

#endif
