/** @file
  Host stand-in for UefiRuntimeServicesTableLib: the runtime services table of
  the module.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef UEFI_RUNTIME_SERVICES_TABLE_LIB_H_
#define UEFI_RUNTIME_SERVICES_TABLE_LIB_H_

#include <Uefi.h>

extern EFI_RUNTIME_SERVICES  *gRT;

#endif
