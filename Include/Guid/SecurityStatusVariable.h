/** @file
  The platform security status: the one-byte UEFI variable
  "OrvaneSecurityStatus". The value SECURITY_STATUS_ENABLED enables the SMI
  services; the driver reads it once, when it loads.

  The platform must keep the variable from being written from the operating
  system: whoever can write it decides at the next boot whether the services
  answer.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef SECURITY_STATUS_VARIABLE_H_
#define SECURITY_STATUS_VARIABLE_H_

#define SECURITY_STATUS_VARIABLE_GUID \
  { \
    0x6ffda036, 0xd369, 0x48d9, { 0x99, 0xa7, 0x4b, 0xd7, 0xc3, 0x10, 0x2d, 0x2c } \
  }

#define SECURITY_STATUS_VARIABLE_NAME  L"OrvaneSecurityStatus"

///
/// Size of the variable's data, in bytes.
///
#define SECURITY_STATUS_SIZE  1

///
/// The one value that enables the services; every other value disables them.
///
#define SECURITY_STATUS_ENABLED  1

extern EFI_GUID  gSecurityStatusVariableGuid;

#endif
