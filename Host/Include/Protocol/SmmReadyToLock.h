/** @file
  Host stand-in for the SMM Ready To Lock protocol: the SMM names of the MM
  Ready To Lock protocol.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef SMM_READY_TO_LOCK_H_
#define SMM_READY_TO_LOCK_H_

#include <Protocol/MmReadyToLock.h>

#define EFI_SMM_READY_TO_LOCK_PROTOCOL_GUID  EFI_MM_READY_TO_LOCK_PROTOCOL_GUID

extern EFI_GUID  gEfiSmmReadyToLockProtocolGuid;

#endif
