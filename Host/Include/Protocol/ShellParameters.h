/** @file
  Host stand-in for the UEFI Shell's shell parameters protocol: the
  command line of an application the shell started,
  installed on the application's image handle.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef SHELL_PARAMETERS_H_
#define SHELL_PARAMETERS_H_

#include <Protocol/Shell.h>

#define EFI_SHELL_PARAMETERS_PROTOCOL_GUID \
  { \
    0x752f3136, 0x4e16, 0x4fdc, { 0xa2, 0x2a, 0xe5, 0xf4, 0x68, 0x12, 0xf4, 0xca } \
  }

typedef struct _EFI_SHELL_PARAMETERS_PROTOCOL {
  CHAR16               **Argv;   ///< Argc strings; the first is the application's path.
  UINTN                Argc;
  SHELL_FILE_HANDLE    StdIn;
  SHELL_FILE_HANDLE    StdOut;
  SHELL_FILE_HANDLE    StdErr;
} EFI_SHELL_PARAMETERS_PROTOCOL;

extern EFI_GUID  gEfiShellParametersProtocolGuid;

#endif
