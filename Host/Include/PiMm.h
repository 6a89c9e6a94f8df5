/** @file
  Host stand-in for the PI MM definitions that both module flavours and the
  simulated platform use: the MM services table, the MMRAM descriptor, the
  CPU I/O services and the MMI handler types, with member names and order as
  the PI specification gives them. Members that nothing here calls are
  untyped slots of the same size and place (EFI_UNTYPED_SERVICE, Uefi.h).

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef PI_MM_H_
#define PI_MM_H_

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

#define MM_MMST_SIGNATURE             SIGNATURE_32 ('S', 'M', 'S', 'T')
#define EFI_MM_SYSTEM_TABLE_REVISION  ((1 << 16) | 80)

///
/// The MM services table a Standalone MM core hands each driver's entry
/// point, and MmServicesTableLib's gMmst in both flavours. Typed as
/// EFI_SMM_SYSTEM_TABLE2 is (PiSmm.h): the same members in the same places,
/// with the MM names.
///
typedef struct _EFI_MM_SYSTEM_TABLE {
  EFI_TABLE_HEADER                    Hdr;
  CHAR16                              *MmFirmwareVendor;
  UINT32                              MmFirmwareRevision;
  EFI_UNTYPED_SERVICE                 MmInstallConfigurationTable;
  EFI_MM_CPU_IO_PROTOCOL              MmIo;
  EFI_ALLOCATE_POOL                   MmAllocatePool;
  EFI_FREE_POOL                       MmFreePool;
  EFI_UNTYPED_SERVICE                 MmAllocatePages;
  EFI_UNTYPED_SERVICE                 MmFreePages;
  EFI_UNTYPED_SERVICE                 MmStartupThisAp;
  UINTN                               CurrentlyExecutingCpu;
  UINTN                               NumberOfCpus;
  UINTN                               *CpuSaveStateSize;
  VOID                                **CpuSaveState;
  UINTN                               NumberOfTableEntries;
  EFI_CONFIGURATION_TABLE             *MmConfigurationTable;
  EFI_INSTALL_PROTOCOL_INTERFACE      MmInstallProtocolInterface;
  EFI_UNTYPED_SERVICE                 MmUninstallProtocolInterface;
  EFI_UNTYPED_SERVICE                 MmHandleProtocol;
  EFI_MM_REGISTER_PROTOCOL_NOTIFY     MmRegisterProtocolNotify;
  EFI_UNTYPED_SERVICE                 MmLocateHandle;
  EFI_LOCATE_PROTOCOL                 MmLocateProtocol;
  EFI_MM_INTERRUPT_MANAGE             MmiManage;
  EFI_MM_INTERRUPT_REGISTER           MmiHandlerRegister;
  EFI_MM_INTERRUPT_UNREGISTER         MmiHandlerUnRegister;
} EFI_MM_SYSTEM_TABLE;

#endif
