/** @file
  Host stand-in for the PI SMM definitions the driver and the simulated
  platform use: the SMM services table and the SMRAM descriptor, with member
  names and order as the PI specification gives them and upstream's type
  names (the MM names, and the SMM names as their aliases). Members that
  nothing here calls are untyped slots of the same size and place
  (EFI_UNTYPED_SERVICE, Uefi.h).

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef PI_SMM_H_
#define PI_SMM_H_

#include <Uefi.h>

//
// States of an SMRAM range (RegionState).
//
#define EFI_MMRAM_OPEN                0x00000001
#define EFI_MMRAM_CLOSED              0x00000002
#define EFI_MMRAM_LOCKED              0x00000004
#define EFI_CACHEABLE                 0x00000008
#define EFI_ALLOCATED                 0x00000010
#define EFI_NEEDS_TESTING             0x00000020
#define EFI_NEEDS_ECC_INITIALIZATION  0x00000040

#define EFI_SMRAM_OPEN    EFI_MMRAM_OPEN
#define EFI_SMRAM_CLOSED  EFI_MMRAM_CLOSED
#define EFI_SMRAM_LOCKED  EFI_MMRAM_LOCKED

///
/// One range of SMRAM.
///
typedef struct {
  EFI_PHYSICAL_ADDRESS    PhysicalStart;
  EFI_PHYSICAL_ADDRESS    CpuStart;
  UINT64                  PhysicalSize;
  UINT64                  RegionState;
} EFI_MMRAM_DESCRIPTOR;

typedef EFI_MMRAM_DESCRIPTOR EFI_SMRAM_DESCRIPTOR;

///
/// The CPU I/O services of the SMM services table: memory and I/O space, a
/// read and a write service each. Nothing here calls them; they are untyped.
///
typedef struct {
  EFI_UNTYPED_SERVICE    Read;
  EFI_UNTYPED_SERVICE    Write;
} EFI_MM_IO_ACCESS;

typedef struct _EFI_MM_CPU_IO_PROTOCOL {
  EFI_MM_IO_ACCESS    Mem;
  EFI_MM_IO_ACCESS    Io;
} EFI_MM_CPU_IO_PROTOCOL;

typedef EFI_MM_CPU_IO_PROTOCOL EFI_SMM_CPU_IO2_PROTOCOL;

///
/// Typed: the pool services, SmmInstallProtocolInterface and
/// SmmLocateProtocol; every other service is an untyped slot.
///
typedef struct _EFI_SMM_SYSTEM_TABLE2 {
  EFI_TABLE_HEADER                      Hdr;
  CHAR16                                *SmmFirmwareVendor;
  UINT32                                SmmFirmwareRevision;
  EFI_UNTYPED_SERVICE                   SmmInstallConfigurationTable;
  EFI_SMM_CPU_IO2_PROTOCOL              SmmIo;
  EFI_ALLOCATE_POOL                     SmmAllocatePool;
  EFI_FREE_POOL                         SmmFreePool;
  EFI_UNTYPED_SERVICE                   SmmAllocatePages;
  EFI_UNTYPED_SERVICE                   SmmFreePages;
  EFI_UNTYPED_SERVICE                   SmmStartupThisAp;
  UINTN                                 CurrentlyExecutingCpu;
  UINTN                                 NumberOfCpus;
  UINTN                                 *CpuSaveStateSize;
  VOID                                  **CpuSaveState;
  UINTN                                 NumberOfTableEntries;
  EFI_CONFIGURATION_TABLE               *SmmConfigurationTable;
  EFI_INSTALL_PROTOCOL_INTERFACE        SmmInstallProtocolInterface;
  EFI_UNTYPED_SERVICE                   SmmUninstallProtocolInterface;
  EFI_UNTYPED_SERVICE                   SmmHandleProtocol;
  EFI_UNTYPED_SERVICE                   SmmRegisterProtocolNotify;
  EFI_UNTYPED_SERVICE                   SmmLocateHandle;
  EFI_LOCATE_PROTOCOL                   SmmLocateProtocol;
  EFI_UNTYPED_SERVICE                   SmiManage;
  EFI_UNTYPED_SERVICE                   SmiHandlerRegister;
  EFI_UNTYPED_SERVICE                   SmiHandlerUnRegister;
} EFI_SMM_SYSTEM_TABLE2;

#endif
