/** @file
  Host stand-in for PiDxe.h: the UEFI definitions and the PI DXE types the
  modules use.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef PI_DXE_H_
#define PI_DXE_H_

#include <Uefi.h>

///
/// A procedure that EFI_MP_SERVICES_PROTOCOL starts on a processor.
///
typedef
VOID
(EFIAPI *EFI_AP_PROCEDURE)(
  IN OUT VOID  *Buffer
  );

#endif
