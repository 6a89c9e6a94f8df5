/** @file
  Host stand-in for the SMM access 2 protocol, which describes the SMRAM
  ranges of the platform.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef SMM_ACCESS2_H_
#define SMM_ACCESS2_H_

#include <PiSmm.h>

#define EFI_SMM_ACCESS2_PROTOCOL_GUID \
  { \
    0xc2702b74, 0x800c, 0x4131, { 0x87, 0x46, 0x8f, 0xb5, 0xb8, 0x9c, 0xe4, 0xac } \
  }

typedef struct _EFI_SMM_ACCESS2_PROTOCOL EFI_SMM_ACCESS2_PROTOCOL;

typedef
EFI_STATUS
(EFIAPI *EFI_SMM_CAPABILITIES2)(
  IN CONST EFI_SMM_ACCESS2_PROTOCOL  *This,
  IN OUT UINTN                       *SmramMapSize,
  IN OUT EFI_SMRAM_DESCRIPTOR        *SmramMap
  );

struct _EFI_SMM_ACCESS2_PROTOCOL {
  EFI_UNTYPED_SERVICE      Open;
  EFI_UNTYPED_SERVICE      Close;
  EFI_UNTYPED_SERVICE      Lock;
  EFI_SMM_CAPABILITIES2    GetCapabilities;
  BOOLEAN                  LockState;
  BOOLEAN                  OpenState;
};

extern EFI_GUID  gEfiSmmAccess2ProtocolGuid;

#endif
