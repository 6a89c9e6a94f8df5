/** @file
  Host stand-in for the PI SMM definitions the driver and the simulated
  platform use: the SMM services table and the SMRAM descriptor, with member
  names and order as the PI specification gives them. Members that nothing
  here calls are kept as untyped slots.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef PI_SMM_H_
#define PI_SMM_H_

#include <Uefi.h>

typedef enum {
  EFI_NATIVE_INTERFACE
} EFI_INTERFACE_TYPE;

///
/// One range of SMRAM.
///
typedef struct {
  EFI_PHYSICAL_ADDRESS    PhysicalStart;
  EFI_PHYSICAL_ADDRESS    CpuStart;
  UINT64                  PhysicalSize;
  UINT64                  RegionState;
} EFI_SMRAM_DESCRIPTOR;

typedef
EFI_STATUS
(EFIAPI *EFI_SMM_INSTALL_PROTOCOL_INTERFACE)(
  IN OUT EFI_HANDLE          *Handle,
  IN     EFI_GUID            *Protocol,
  IN     EFI_INTERFACE_TYPE  InterfaceType,
  IN     VOID                *Interface
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SMM_LOCATE_PROTOCOL)(
  IN  EFI_GUID  *Protocol,
  IN  VOID      *Registration OPTIONAL,
  OUT VOID      **Interface
  );

typedef struct {
  EFI_UNTYPED_SERVICE    MemRead;
  EFI_UNTYPED_SERVICE    MemWrite;
  EFI_UNTYPED_SERVICE    IoRead;
  EFI_UNTYPED_SERVICE    IoWrite;
} EFI_SMM_CPU_IO2_PROTOCOL;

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
  EFI_SMM_INSTALL_PROTOCOL_INTERFACE    SmmInstallProtocolInterface;
  EFI_UNTYPED_SERVICE                   SmmUninstallProtocolInterface;
  EFI_UNTYPED_SERVICE                   SmmHandleProtocol;
  EFI_UNTYPED_SERVICE                   SmmRegisterProtocolNotify;
  EFI_UNTYPED_SERVICE                   SmmLocateHandle;
  EFI_SMM_LOCATE_PROTOCOL               SmmLocateProtocol;
  EFI_UNTYPED_SERVICE                   SmiManage;
  EFI_UNTYPED_SERVICE                   SmiHandlerRegister;
  EFI_UNTYPED_SERVICE                   SmiHandlerUnRegister;
} EFI_SMM_SYSTEM_TABLE2;

#endif
