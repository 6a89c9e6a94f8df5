/** @file
  Host stand-in for the SMM access 2 protocol, which describes the SMRAM
  ranges of the platform. As upstream, the protocol is the MM access
  protocol under its SMM name.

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

typedef struct _EFI_MM_ACCESS_PROTOCOL EFI_MM_ACCESS_PROTOCOL;

typedef
EFI_STATUS
(EFIAPI *EFI_MM_OPEN)(
  IN EFI_MM_ACCESS_PROTOCOL  *This
  );

typedef
EFI_STATUS
(EFIAPI *EFI_MM_CLOSE)(
  IN EFI_MM_ACCESS_PROTOCOL  *This
  );

typedef
EFI_STATUS
(EFIAPI *EFI_MM_LOCK)(
  IN EFI_MM_ACCESS_PROTOCOL  *This
  );

typedef
EFI_STATUS
(EFIAPI *EFI_MM_CAPABILITIES)(
  IN CONST EFI_MM_ACCESS_PROTOCOL  *This,
  IN OUT UINTN                     *MmramMapSize,
  IN OUT EFI_MMRAM_DESCRIPTOR      *MmramMap
  );

struct _EFI_MM_ACCESS_PROTOCOL {
  EFI_MM_OPEN            Open;
  EFI_MM_CLOSE           Close;
  EFI_MM_LOCK            Lock;
  EFI_MM_CAPABILITIES    GetCapabilities;
  BOOLEAN                LockState;
  BOOLEAN                OpenState;
};

typedef EFI_MM_ACCESS_PROTOCOL  EFI_SMM_ACCESS2_PROTOCOL;
typedef EFI_MM_OPEN             EFI_SMM_OPEN2;
typedef EFI_MM_CLOSE            EFI_SMM_CLOSE2;
typedef EFI_MM_LOCK             EFI_SMM_LOCK2;
typedef EFI_MM_CAPABILITIES     EFI_SMM_CAPABILITIES2;

extern EFI_GUID  gEfiSmmAccess2ProtocolGuid;

#endif
