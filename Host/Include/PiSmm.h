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

//
// PI status codes of SMI handlers (PiMultiPhase.h).
//
#define PI_ENCODE_WARNING(a)  ((MAX_BIT >> 2) | (a))
#define PI_ENCODE_ERROR(a)    (MAX_BIT | (MAX_BIT >> 2) | (a))

#define EFI_INTERRUPT_PENDING               PI_ENCODE_ERROR (0)
#define EFI_WARN_INTERRUPT_SOURCE_PENDING   PI_ENCODE_WARNING (0)
#define EFI_WARN_INTERRUPT_SOURCE_QUIESCED  PI_ENCODE_WARNING (1)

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

//
// The CPU I/O services of the SMM services table (Protocol/MmCpuIo.h,
// Protocol/SmmCpuIo2.h).
//
typedef enum {
  MM_IO_UINT8  = 0,
  MM_IO_UINT16 = 1,
  MM_IO_UINT32 = 2,
  MM_IO_UINT64 = 3
} EFI_MM_IO_WIDTH;

typedef EFI_MM_IO_WIDTH EFI_SMM_IO_WIDTH;

#define SMM_IO_UINT8   MM_IO_UINT8
#define SMM_IO_UINT16  MM_IO_UINT16
#define SMM_IO_UINT32  MM_IO_UINT32
#define SMM_IO_UINT64  MM_IO_UINT64

typedef struct _EFI_MM_CPU_IO_PROTOCOL EFI_MM_CPU_IO_PROTOCOL;

typedef
EFI_STATUS
(EFIAPI *EFI_MM_CPU_IO)(
  IN CONST EFI_MM_CPU_IO_PROTOCOL  *This,
  IN EFI_MM_IO_WIDTH               Width,
  IN UINT64                        Address,
  IN UINTN                         Count,
  IN OUT VOID                      *Buffer
  );

typedef struct {
  EFI_MM_CPU_IO    Read;
  EFI_MM_CPU_IO    Write;
} EFI_MM_IO_ACCESS;

struct _EFI_MM_CPU_IO_PROTOCOL {
  EFI_MM_IO_ACCESS    Mem;
  EFI_MM_IO_ACCESS    Io;
};

typedef EFI_MM_CPU_IO_PROTOCOL  EFI_SMM_CPU_IO2_PROTOCOL;

//
// SMI handlers and their registration (Pi/PiMmCis.h, Pi/PiSmmCis.h).
//
typedef
EFI_STATUS
(EFIAPI *EFI_MM_HANDLER_ENTRY_POINT)(
  IN EFI_HANDLE  DispatchHandle,
  IN CONST VOID  *Context         OPTIONAL,
  IN OUT VOID    *CommBuffer      OPTIONAL,
  IN OUT UINTN   *CommBufferSize  OPTIONAL
  );

typedef
EFI_STATUS
(EFIAPI *EFI_MM_INTERRUPT_MANAGE)(
  IN CONST EFI_GUID  *HandlerType,
  IN CONST VOID      *Context         OPTIONAL,
  IN OUT VOID        *CommBuffer      OPTIONAL,
  IN OUT UINTN       *CommBufferSize  OPTIONAL
  );

typedef
EFI_STATUS
(EFIAPI *EFI_MM_INTERRUPT_REGISTER)(
  IN  EFI_MM_HANDLER_ENTRY_POINT    Handler,
  IN  CONST EFI_GUID                *HandlerType OPTIONAL,
  OUT EFI_HANDLE                    *DispatchHandle
  );

typedef
EFI_STATUS
(EFIAPI *EFI_MM_INTERRUPT_UNREGISTER)(
  IN EFI_HANDLE  DispatchHandle
  );

typedef
EFI_STATUS
(EFIAPI *EFI_MM_NOTIFY_FN)(
  IN CONST EFI_GUID  *Protocol,
  IN VOID            *Interface,
  IN EFI_HANDLE      Handle
  );

typedef
EFI_STATUS
(EFIAPI *EFI_MM_REGISTER_PROTOCOL_NOTIFY)(
  IN  CONST EFI_GUID     *Protocol,
  IN  EFI_MM_NOTIFY_FN   Function,
  OUT VOID               **Registration
  );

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
