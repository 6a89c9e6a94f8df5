/** @file
  Host stand-in for the UEFI Shell protocol header, as far as the modules
  reach it: the shell's file handle type.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef SHELL_H_
#define SHELL_H_

#include <Uefi.h>

typedef VOID *SHELL_FILE_HANDLE;

#endif
