/** @file
  Host stand-in for the MM Ready To Lock protocol: the MM core installs it,
  with no interface, when the platform is about to lock SMM; MM drivers
  register a notification for it.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef MM_READY_TO_LOCK_H_
#define MM_READY_TO_LOCK_H_

#define EFI_MM_READY_TO_LOCK_PROTOCOL_GUID \
  { \
    0x47b7fa8c, 0xf4bd, 0x4af6, { 0x82, 0x00, 0x33, 0x30, 0x86, 0xf0, 0xd2, 0xc8 } \
  }

extern EFI_GUID  gEfiMmReadyToLockProtocolGuid;

#endif
