/** @file
  Host stand-in for the PI SMM definitions of the traditional SMM core: the
  SMM services table and the SMM names of the MM types (PiMm.h), with member
  names and order as the PI specification gives them. Members that nothing
  here calls are untyped slots of the same size and place
  (EFI_UNTYPED_SERVICE, Uefi.h).

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef PI_SMM_H_
#define PI_SMM_H_

#include <PiMm.h>

#define EFI_SMRAM_OPEN    EFI_MMRAM_OPEN
#define EFI_SMRAM_CLOSED  EFI_MMRAM_CLOSED
#define EFI_SMRAM_LOCKED  EFI_MMRAM_LOCKED

typedef EFI_MMRAM_DESCRIPTOR EFI_SMRAM_DESCRIPTOR;

typedef EFI_MM_IO_WIDTH EFI_SMM_IO_WIDTH;

#define SMM_IO_UINT8   MM_IO_UINT8
#define SMM_IO_UINT16  MM_IO_UINT16
#define SMM_IO_UINT32  MM_IO_UINT32
#define SMM_IO_UINT64  MM_IO_UINT64

typedef EFI_MM_CPU_IO_PROTOCOL  EFI_SMM_CPU_IO2_PROTOCOL;

typedef EFI_MM_HANDLER_ENTRY_POINT   EFI_SMM_HANDLER_ENTRY_POINT2;
typedef EFI_MM_INTERRUPT_MANAGE      EFI_SMM_INTERRUPT_MANAGE;
typedef EFI_MM_INTERRUPT_REGISTER    EFI_SMM_INTERRUPT_REGISTER;
typedef EFI_MM_INTERRUPT_UNREGISTER  EFI_SMM_INTERRUPT_UNREGISTER;
typedef EFI_MM_NOTIFY_FN                 EFI_SMM_NOTIFY_FN;
typedef EFI_MM_REGISTER_PROTOCOL_NOTIFY  EFI_SMM_REGISTER_PROTOCOL_NOTIFY;

///
/// Typed: the CPU I/O services, the pool services,
/// SmmInstallProtocolInterface, SmmRegisterProtocolNotify,
/// SmmLocateProtocol and the SMI handler services; every other service is
/// an untyped slot.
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
  EFI_SMM_REGISTER_PROTOCOL_NOTIFY      SmmRegisterProtocolNotify;
  EFI_UNTYPED_SERVICE                   SmmLocateHandle;
  EFI_LOCATE_PROTOCOL                   SmmLocateProtocol;
  EFI_SMM_INTERRUPT_MANAGE              SmiManage;
  EFI_SMM_INTERRUPT_REGISTER            SmiHandlerRegister;
  EFI_SMM_INTERRUPT_UNREGISTER          SmiHandlerUnRegister;
} EFI_SMM_SYSTEM_TABLE2;

#endif
