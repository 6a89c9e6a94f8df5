/** @file
  Host stand-in for SmmMemLib: checks that SMM code makes before it touches
  memory outside SMRAM.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef SMM_MEM_LIB_H_
#define SMM_MEM_LIB_H_

#include <Uefi.h>

BOOLEAN
EFIAPI
SmmIsBufferOutsideSmmValid (
  IN EFI_PHYSICAL_ADDRESS  Buffer,
  IN UINT64                Length
  );

#endif
