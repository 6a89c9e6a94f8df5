/** @file
  Host stand-in for the MM communication 2 protocol: a UEFI caller hands a
  buffer, headed by EFI_MM_COMMUNICATE_HEADER, to the GUID-keyed MM handler
  the header names.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef MM_COMMUNICATION2_H_
#define MM_COMMUNICATION2_H_

#include <Uefi.h>

#define EFI_MM_COMMUNICATION2_PROTOCOL_GUID \
  { \
    0x378daedc, 0xf06b, 0x4446, { 0x83, 0x14, 0x40, 0xab, 0x93, 0x3c, 0x87, 0xa3 } \
  }

///
/// Packed, as upstream declares it: 25 bytes, byte-aligned, so a buffer may
/// place it anywhere and sizeof counts no tail padding. The payload starts at
/// OFFSET_OF (EFI_MM_COMMUNICATE_HEADER, Data). Upstream names the SMM alias
/// (EFI_SMM_COMMUNICATE_HEADER) in Protocol/SmmCommunication.h, not here.
///
#pragma pack(1)
typedef struct {
  EFI_GUID    HeaderGuid;
  UINTN       MessageLength;
  UINT8       Data[1];
} EFI_MM_COMMUNICATE_HEADER;
#pragma pack()

typedef struct _EFI_MM_COMMUNICATION2_PROTOCOL EFI_MM_COMMUNICATION2_PROTOCOL;

typedef
EFI_STATUS
(EFIAPI *EFI_MM_COMMUNICATE2)(
  IN CONST EFI_MM_COMMUNICATION2_PROTOCOL   *This,
  IN OUT VOID                               *CommBufferPhysical,
  IN OUT VOID                               *CommBufferVirtual,
  IN OUT UINTN                              *CommSize OPTIONAL
  );

struct _EFI_MM_COMMUNICATION2_PROTOCOL {
  EFI_MM_COMMUNICATE2    Communicate;
};

extern EFI_GUID  gEfiMmCommunication2ProtocolGuid;

#endif
