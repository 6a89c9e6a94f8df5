/** @file
  Host stand-in for the MM CPU protocol: reads and writes the save state of
  each CPU in MM. Register numbers as the PI specification gives them; only
  the registers and pseudo-registers the platform serves are listed.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef MM_CPU_H_
#define MM_CPU_H_

#include <PiSmm.h>

#define EFI_MM_CPU_PROTOCOL_GUID \
  { \
    0xeb346b97, 0x975f, 0x4a9f, { 0x8b, 0x22, 0xf8, 0xe9, 0x2b, 0xb3, 0xd5, 0x69 } \
  }

typedef enum {
  EFI_MM_SAVE_STATE_REGISTER_RAX          = 38,
  EFI_MM_SAVE_STATE_REGISTER_RBX          = 39,
  EFI_MM_SAVE_STATE_REGISTER_RCX          = 40,
  EFI_MM_SAVE_STATE_REGISTER_RDX          = 41,
  EFI_MM_SAVE_STATE_REGISTER_IO           = 512,
  EFI_MM_SAVE_STATE_REGISTER_LMA          = 513,
  EFI_MM_SAVE_STATE_REGISTER_PROCESSOR_ID = 514
} EFI_MM_SAVE_STATE_REGISTER;

typedef enum {
  EFI_MM_SAVE_STATE_IO_WIDTH_UINT8  = 0,
  EFI_MM_SAVE_STATE_IO_WIDTH_UINT16 = 1,
  EFI_MM_SAVE_STATE_IO_WIDTH_UINT32 = 2,
  EFI_MM_SAVE_STATE_IO_WIDTH_UINT64 = 3
} EFI_MM_SAVE_STATE_IO_WIDTH;

typedef enum {
  EFI_MM_SAVE_STATE_IO_TYPE_INPUT      = 1,
  EFI_MM_SAVE_STATE_IO_TYPE_OUTPUT     = 2,
  EFI_MM_SAVE_STATE_IO_TYPE_STRING     = 4,
  EFI_MM_SAVE_STATE_IO_TYPE_REP_PREFIX = 8
} EFI_MM_SAVE_STATE_IO_TYPE;

///
/// What ReadSaveState() gives for EFI_MM_SAVE_STATE_REGISTER_IO: the I/O
/// instruction that raised the MMI on this CPU. EFI_NOT_FOUND when none did.
///
typedef struct _EFI_MM_SAVE_STATE_IO_INFO {
  UINT64                        IoData;
  UINT16                        IoPort;
  EFI_MM_SAVE_STATE_IO_WIDTH    IoWidth;
  EFI_MM_SAVE_STATE_IO_TYPE     IoType;
} EFI_MM_SAVE_STATE_IO_INFO;

typedef struct _EFI_MM_CPU_PROTOCOL EFI_MM_CPU_PROTOCOL;

typedef
EFI_STATUS
(EFIAPI *EFI_MM_READ_SAVE_STATE)(
  IN CONST EFI_MM_CPU_PROTOCOL    *This,
  IN UINTN                        Width,
  IN EFI_MM_SAVE_STATE_REGISTER   Register,
  IN UINTN                        CpuIndex,
  OUT VOID                        *Buffer
  );

typedef
EFI_STATUS
(EFIAPI *EFI_MM_WRITE_SAVE_STATE)(
  IN CONST EFI_MM_CPU_PROTOCOL    *This,
  IN UINTN                        Width,
  IN EFI_MM_SAVE_STATE_REGISTER   Register,
  IN UINTN                        CpuIndex,
  IN CONST VOID                   *Buffer
  );

struct _EFI_MM_CPU_PROTOCOL {
  EFI_MM_READ_SAVE_STATE     ReadSaveState;
  EFI_MM_WRITE_SAVE_STATE    WriteSaveState;
};

extern EFI_GUID  gEfiMmCpuProtocolGuid;

#endif
