/** @file
  Host stand-in for the PI SMM communication region table: the UEFI
  configuration table that names memory set aside for communication buffers.
  The header is followed by NumberOfEntries EFI_MEMORY_DESCRIPTORs of
  DescriptorSize bytes each; an entry of type EfiConventionalMemory is free
  to use.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef PI_SMM_COMMUNICATION_REGION_TABLE_H_
#define PI_SMM_COMMUNICATION_REGION_TABLE_H_

#include <Uefi.h>

#define EDKII_PI_SMM_COMMUNICATION_REGION_TABLE_GUID \
  { \
    0x4e28ca50, 0xd582, 0x44ac, {0xa1, 0x1f, 0xe3, 0xd5, 0x65, 0x26, 0xdb, 0x34} \
  }

#define EDKII_PI_SMM_COMMUNICATION_REGION_TABLE_VERSION  0x00000001

typedef struct {
  UINT32    Version;
  UINT32    NumberOfEntries;
  UINT32    DescriptorSize;
  UINT32    Reserved;
  // EFI_MEMORY_DESCRIPTOR Entry[1];
} EDKII_PI_SMM_COMMUNICATION_REGION_TABLE;

extern EFI_GUID  gEdkiiPiSmmCommunicationRegionTableGuid;

#endif
