/** @file
  Host stand-in for the UEFI definitions the driver and the simulated platform
  use: status values, the system table and the boot and runtime services
  tables, with member names and order as the UEFI specification gives them.
  Type names, values and layouts are upstream's; Host/Tests/Include holds
  them to the UEFI and PI specifications. Members that nothing here calls are
  kept as untyped slots of the same size and place (see EFI_UNTYPED_SERVICE).

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef UEFI_H_
#define UEFI_H_

#include <Base.h>

typedef GUID           EFI_GUID;
typedef RETURN_STATUS  EFI_STATUS;
typedef VOID           *EFI_HANDLE;
typedef VOID           *EFI_EVENT;
typedef UINTN          EFI_TPL;
typedef UINT64         EFI_PHYSICAL_ADDRESS;

#define EFI_ERROR(A)  RETURN_ERROR (A)

#define EFI_SUCCESS               RETURN_SUCCESS
#define EFI_LOAD_ERROR            RETURN_LOAD_ERROR
#define EFI_INVALID_PARAMETER     RETURN_INVALID_PARAMETER
#define EFI_UNSUPPORTED           RETURN_UNSUPPORTED
#define EFI_BAD_BUFFER_SIZE       RETURN_BAD_BUFFER_SIZE
#define EFI_BUFFER_TOO_SMALL      RETURN_BUFFER_TOO_SMALL
#define EFI_NOT_READY             RETURN_NOT_READY
#define EFI_DEVICE_ERROR          RETURN_DEVICE_ERROR
#define EFI_WRITE_PROTECTED       RETURN_WRITE_PROTECTED
#define EFI_OUT_OF_RESOURCES      RETURN_OUT_OF_RESOURCES
#define EFI_VOLUME_CORRUPTED      RETURN_VOLUME_CORRUPTED
#define EFI_VOLUME_FULL           RETURN_VOLUME_FULL
#define EFI_NO_MEDIA              RETURN_NO_MEDIA
#define EFI_MEDIA_CHANGED         RETURN_MEDIA_CHANGED
#define EFI_NOT_FOUND             RETURN_NOT_FOUND
#define EFI_ACCESS_DENIED         RETURN_ACCESS_DENIED
#define EFI_NO_RESPONSE           RETURN_NO_RESPONSE
#define EFI_NO_MAPPING            RETURN_NO_MAPPING
#define EFI_TIMEOUT               RETURN_TIMEOUT
#define EFI_NOT_STARTED           RETURN_NOT_STARTED
#define EFI_ALREADY_STARTED       RETURN_ALREADY_STARTED
#define EFI_ABORTED               RETURN_ABORTED
#define EFI_ICMP_ERROR            RETURN_ICMP_ERROR
#define EFI_TFTP_ERROR            RETURN_TFTP_ERROR
#define EFI_PROTOCOL_ERROR        RETURN_PROTOCOL_ERROR
#define EFI_INCOMPATIBLE_VERSION  RETURN_INCOMPATIBLE_VERSION
#define EFI_SECURITY_VIOLATION    RETURN_SECURITY_VIOLATION
#define EFI_CRC_ERROR             RETURN_CRC_ERROR
#define EFI_END_OF_MEDIA          RETURN_END_OF_MEDIA
#define EFI_END_OF_FILE           RETURN_END_OF_FILE
#define EFI_INVALID_LANGUAGE      RETURN_INVALID_LANGUAGE
#define EFI_COMPROMISED_DATA      RETURN_COMPROMISED_DATA
#define EFI_HTTP_ERROR            RETURN_HTTP_ERROR

#define EFI_WARN_UNKNOWN_GLYPH     RETURN_WARN_UNKNOWN_GLYPH
#define EFI_WARN_DELETE_FAILURE    RETURN_WARN_DELETE_FAILURE
#define EFI_WARN_WRITE_FAILURE     RETURN_WARN_WRITE_FAILURE
#define EFI_WARN_BUFFER_TOO_SMALL  RETURN_WARN_BUFFER_TOO_SMALL
#define EFI_WARN_STALE_DATA        RETURN_WARN_STALE_DATA
#define EFI_WARN_FILE_SYSTEM       RETURN_WARN_FILE_SYSTEM
#define EFI_WARN_RESET_REQUIRED    RETURN_WARN_RESET_REQUIRED

//
// Variable attributes. The authenticated-write bits are named so that the
// simulated store can refuse them as upstream does; nothing here writes one.
//
#define EFI_VARIABLE_NON_VOLATILE                           0x00000001
#define EFI_VARIABLE_BOOTSERVICE_ACCESS                     0x00000002
#define EFI_VARIABLE_RUNTIME_ACCESS                         0x00000004
#define EFI_VARIABLE_HARDWARE_ERROR_RECORD                  0x00000008
#define EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS             0x00000010
#define EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS  0x00000020
#define EFI_VARIABLE_APPEND_WRITE                           0x00000040

typedef enum {
  EfiReservedMemoryType,
  EfiLoaderCode,
  EfiLoaderData,
  EfiBootServicesCode,
  EfiBootServicesData,
  EfiRuntimeServicesCode,
  EfiRuntimeServicesData,
  EfiConventionalMemory,
  EfiUnusableMemory,
  EfiACPIReclaimMemory,
  EfiACPIMemoryNVS,
  EfiMemoryMappedIO,
  EfiMemoryMappedIOPortSpace,
  EfiPalCode,
  EfiPersistentMemory,
  EfiUnacceptedMemoryType,
  EfiMaxMemoryType
} EFI_MEMORY_TYPE;

typedef UINT64  EFI_VIRTUAL_ADDRESS;

#define EFI_PAGE_SIZE   0x1000
#define EFI_PAGE_SHIFT  12

#define EFI_PAGES_TO_SIZE(Pages)  ((Pages) << EFI_PAGE_SHIFT)

///
/// One range of the UEFI memory map.
///
typedef struct {
  UINT32                  Type;
  EFI_PHYSICAL_ADDRESS    PhysicalStart;
  EFI_VIRTUAL_ADDRESS     VirtualStart;
  UINT64                  NumberOfPages;
  UINT64                  Attribute;
} EFI_MEMORY_DESCRIPTOR;

typedef enum {
  AllocateAnyPages,
  AllocateMaxAddress,
  AllocateAddress,
  MaxAllocateType
} EFI_ALLOCATE_TYPE;

typedef struct {
  UINT64    Signature;
  UINT32    Revision;
  UINT32    HeaderSize;
  UINT32    CRC32;
  UINT32    Reserved;
} EFI_TABLE_HEADER;

typedef
EFI_STATUS
(EFIAPI *EFI_ALLOCATE_POOL)(
  IN  EFI_MEMORY_TYPE  PoolType,
  IN  UINTN            Size,
  OUT VOID             **Buffer
  );

typedef
EFI_STATUS
(EFIAPI *EFI_FREE_POOL)(
  IN VOID  *Buffer
  );

typedef enum {
  EFI_NATIVE_INTERFACE
} EFI_INTERFACE_TYPE;

typedef
EFI_STATUS
(EFIAPI *EFI_INSTALL_PROTOCOL_INTERFACE)(
  IN OUT EFI_HANDLE          *Handle,
  IN     EFI_GUID            *Protocol,
  IN     EFI_INTERFACE_TYPE  InterfaceType,
  IN     VOID                *Interface
  );

typedef
EFI_STATUS
(EFIAPI *EFI_HANDLE_PROTOCOL)(
  IN  EFI_HANDLE  Handle,
  IN  EFI_GUID    *Protocol,
  OUT VOID        **Interface
  );

typedef
EFI_STATUS
(EFIAPI *EFI_LOCATE_PROTOCOL)(
  IN  EFI_GUID  *Protocol,
  IN  VOID      *Registration OPTIONAL,
  OUT VOID      **Interface
  );

typedef
EFI_STATUS
(EFIAPI *EFI_GET_VARIABLE)(
  IN     CHAR16    *VariableName,
  IN     EFI_GUID  *VendorGuid,
  OUT    UINT32    *Attributes OPTIONAL,
  IN OUT UINTN     *DataSize,
  OUT    VOID      *Data OPTIONAL
  );

typedef
EFI_STATUS
(EFIAPI *EFI_GET_NEXT_VARIABLE_NAME)(
  IN OUT UINTN     *VariableNameSize,
  IN OUT CHAR16    *VariableName,
  IN OUT EFI_GUID  *VendorGuid
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SET_VARIABLE)(
  IN CHAR16    *VariableName,
  IN EFI_GUID  *VendorGuid,
  IN UINT32    Attributes,
  IN UINTN     DataSize,
  IN VOID      *Data
  );

typedef
EFI_STATUS
(EFIAPI *EFI_QUERY_VARIABLE_INFO)(
  IN  UINT32  Attributes,
  OUT UINT64  *MaximumVariableStorageSize,
  OUT UINT64  *RemainingVariableStorageSize,
  OUT UINT64  *MaximumVariableSize
  );

///
/// Not an upstream name: the type of the table members that the driver and
/// the simulated platform never call. Each is one pointer, at the offset and
/// with the name of the UEFI Specification, so the tables' layouts are
/// upstream's; only the function type is left out. A module that starts to
/// call one fails to compile on the host until the member gets its type.
///
typedef VOID *EFI_UNTYPED_SERVICE;

#include <Protocol/SimpleTextOut.h>

///
/// Typed: the pool services, HandleProtocol and LocateProtocol; every other
/// service is an untyped slot.
///
typedef struct {
  EFI_TABLE_HEADER       Hdr;
  EFI_UNTYPED_SERVICE    RaiseTPL;
  EFI_UNTYPED_SERVICE    RestoreTPL;
  EFI_UNTYPED_SERVICE    AllocatePages;
  EFI_UNTYPED_SERVICE    FreePages;
  EFI_UNTYPED_SERVICE    GetMemoryMap;
  EFI_ALLOCATE_POOL      AllocatePool;
  EFI_FREE_POOL          FreePool;
  EFI_UNTYPED_SERVICE    CreateEvent;
  EFI_UNTYPED_SERVICE    SetTimer;
  EFI_UNTYPED_SERVICE    WaitForEvent;
  EFI_UNTYPED_SERVICE    SignalEvent;
  EFI_UNTYPED_SERVICE    CloseEvent;
  EFI_UNTYPED_SERVICE    CheckEvent;
  EFI_UNTYPED_SERVICE    InstallProtocolInterface;
  EFI_UNTYPED_SERVICE    ReinstallProtocolInterface;
  EFI_UNTYPED_SERVICE    UninstallProtocolInterface;
  EFI_HANDLE_PROTOCOL    HandleProtocol;
  VOID                   *Reserved;
  EFI_UNTYPED_SERVICE    RegisterProtocolNotify;
  EFI_UNTYPED_SERVICE    LocateHandle;
  EFI_UNTYPED_SERVICE    LocateDevicePath;
  EFI_UNTYPED_SERVICE    InstallConfigurationTable;
  EFI_UNTYPED_SERVICE    LoadImage;
  EFI_UNTYPED_SERVICE    StartImage;
  EFI_UNTYPED_SERVICE    Exit;
  EFI_UNTYPED_SERVICE    UnloadImage;
  EFI_UNTYPED_SERVICE    ExitBootServices;
  EFI_UNTYPED_SERVICE    GetNextMonotonicCount;
  EFI_UNTYPED_SERVICE    Stall;
  EFI_UNTYPED_SERVICE    SetWatchdogTimer;
  EFI_UNTYPED_SERVICE    ConnectController;
  EFI_UNTYPED_SERVICE    DisconnectController;
  EFI_UNTYPED_SERVICE    OpenProtocol;
  EFI_UNTYPED_SERVICE    CloseProtocol;
  EFI_UNTYPED_SERVICE    OpenProtocolInformation;
  EFI_UNTYPED_SERVICE    ProtocolsPerHandle;
  EFI_UNTYPED_SERVICE    LocateHandleBuffer;
  EFI_LOCATE_PROTOCOL    LocateProtocol;
  EFI_UNTYPED_SERVICE    InstallMultipleProtocolInterfaces;
  EFI_UNTYPED_SERVICE    UninstallMultipleProtocolInterfaces;
  EFI_UNTYPED_SERVICE    CalculateCrc32;
  EFI_UNTYPED_SERVICE    CopyMem;
  EFI_UNTYPED_SERVICE    SetMem;
  EFI_UNTYPED_SERVICE    CreateEventEx;
} EFI_BOOT_SERVICES;

///
/// Typed: the variable services; every other service is an untyped slot.
///
typedef struct {
  EFI_TABLE_HEADER              Hdr;
  EFI_UNTYPED_SERVICE           GetTime;
  EFI_UNTYPED_SERVICE           SetTime;
  EFI_UNTYPED_SERVICE           GetWakeupTime;
  EFI_UNTYPED_SERVICE           SetWakeupTime;
  EFI_UNTYPED_SERVICE           SetVirtualAddressMap;
  EFI_UNTYPED_SERVICE           ConvertPointer;
  EFI_GET_VARIABLE              GetVariable;
  EFI_GET_NEXT_VARIABLE_NAME    GetNextVariableName;
  EFI_SET_VARIABLE              SetVariable;
  EFI_UNTYPED_SERVICE           GetNextHighMonotonicCount;
  EFI_UNTYPED_SERVICE           ResetSystem;
  EFI_UNTYPED_SERVICE           UpdateCapsule;
  EFI_UNTYPED_SERVICE           QueryCapsuleCapabilities;
  EFI_QUERY_VARIABLE_INFO       QueryVariableInfo;
} EFI_RUNTIME_SERVICES;

typedef struct {
  EFI_GUID    VendorGuid;
  VOID        *VendorTable;
} EFI_CONFIGURATION_TABLE;

///
/// The console members point to protocols the host does not model; they are
/// untyped pointers of the same size and place.
///
typedef struct {
  EFI_TABLE_HEADER         Hdr;
  CHAR16                   *FirmwareVendor;
  UINT32                   FirmwareRevision;
  EFI_HANDLE               ConsoleInHandle;
  VOID                     *ConIn;
  EFI_HANDLE                       ConsoleOutHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *ConOut;
  EFI_HANDLE                       StandardErrorHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *StdErr;
  EFI_RUNTIME_SERVICES     *RuntimeServices;
  EFI_BOOT_SERVICES        *BootServices;
  UINTN                    NumberOfTableEntries;
  EFI_CONFIGURATION_TABLE  *ConfigurationTable;
} EFI_SYSTEM_TABLE;

#endif
