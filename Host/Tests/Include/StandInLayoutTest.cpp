// The stand-in EDK II headers held to the published UEFI and PI figures
// for X64: sizes and member offsets of every table and
// protocol the host declares, GUID values, status codes and their type,
// enumeration values, attribute bits, and the type identities that upstream's
// headers give (the MM names and their SMM aliases, the service signatures).
// Each expected figure is written out here, so a change to a stand-in that
// moves a member, renumbers a value or drops a type name fails this test.
//
// Table members the host never calls are untyped slots (EFI_UNTYPED_SERVICE):
// their offsets are checked here, their function types are not.

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

// In the order a module sees them: the build's AutoGen.h brings in Uefi.h and
// PiSmm.h before any library or protocol header (upstream's library headers
// rely on it), so this file compiles against upstream's headers as well.
// clang-format off
extern "C" {
#include <Uefi.h>
#include <PiSmm.h>
#include <Library/BaseMemoryLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/SmmAccess2.h>
#include <Protocol/SmmBase2.h>
#include <Protocol/SmmVarCheck.h>
#include <Protocol/SmmVariable.h>
}
// clang-format on

#include "LayoutFigures.h"

namespace {

using tessaloran::layout::ExpectFigures;
using tessaloran::layout::FormatGuid;

// The fold gives one bool for the whole list, so a failure does not say which type broke it. An
// empty list is true, and a type that is not arithmetic, such as a pointer or an enumeration,
// makes it false.
template <typename... Types>
constexpr bool AllUnsigned = (std::is_unsigned_v<Types> && ...);
// This is not the negation of AllUnsigned: a list that mixes signed and unsigned types fails both.
// Pointers and enumerations fail here too, because is_signed_v holds only for arithmetic types.
template <typename... Types>
constexpr bool AllSigned = (std::is_signed_v<Types> && ...);

// Width and signedness are checked separately because a sizeof figure cannot tell UINT32 from
// INT32. The width of 8 for UINTN, INTN and the pointer types ties the test to a 64-bit build.
TEST(StandInLayout, BaseTypesHaveTheUefiWidthsAndSignedness) {
  // The offsets in the later tests rest on these widths. A BOOLEAN wider than one byte, for
  // instance, would push OpenState off offset 33 in EFI_MM_ACCESS_PROTOCOL.
  ExpectFigures("sizeof", {SIZE_OF(UINT8, 1),
                           SIZE_OF(INT8, 1),
                           SIZE_OF(UINT16, 2),
                           SIZE_OF(INT16, 2),
                           SIZE_OF(UINT32, 4),
                           SIZE_OF(INT32, 4),
                           SIZE_OF(UINT64, 8),
                           SIZE_OF(INT64, 8),
                           SIZE_OF(UINTN, 8),
                           SIZE_OF(INTN, 8),
                           SIZE_OF(CHAR8, 1),
                           SIZE_OF(CHAR16, 2),
                           SIZE_OF(BOOLEAN, 1),
                           SIZE_OF(RETURN_STATUS, 8),
                           SIZE_OF(EFI_STATUS, 8),
                           SIZE_OF(EFI_HANDLE, 8),
                           SIZE_OF(EFI_EVENT, 8),
                           SIZE_OF(EFI_TPL, 8),
                           SIZE_OF(EFI_PHYSICAL_ADDRESS, 8),
                           SIZE_OF(EFI_MEMORY_TYPE, 4),
                           SIZE_OF(EFI_ALLOCATE_TYPE, 4),
                           SIZE_OF(EFI_INTERFACE_TYPE, 4)});

  // The extra parentheses keep the preprocessor from splitting the template arguments at their
  // commas, and they recur below for the same reason. An unsigned CHAR16 keeps characters from
  // 0x8000 up from sign-extending when they widen. is_unsigned_v also holds for bool, so this line
  // alone does not tell an integer BOOLEAN from a bool one.
  EXPECT_TRUE((AllUnsigned<UINT8, UINT16, UINT32, UINT64, UINTN, CHAR16, BOOLEAN>));
  EXPECT_TRUE((AllSigned<INT8, INT16, INT32, INT64, INTN>));
  // Together with the next line this makes EFI_STATUS the same type as UINTN. Identity is stricter
  // than the size and sign checks above: unsigned long and unsigned long long can both be 8
  // unsigned bytes and still be different types, which would break overloads and function pointer
  // matches.
  EXPECT_TRUE((std::is_same_v<EFI_STATUS, RETURN_STATUS>));
  EXPECT_TRUE((std::is_same_v<RETURN_STATUS, UINTN>));
  EXPECT_TRUE((std::is_same_v<EFI_GUID, GUID>));
  // Because a handle is a plain VOID*, the compiler accepts an object pointer of another type
  // where a handle is wanted, and EFI_HANDLE* is the same type as VOID**.
  EXPECT_TRUE((std::is_same_v<EFI_HANDLE, VOID*>));
}

// The sizes complement the offset tests below. A member added after the last listed one moves no
// offset, but it does change the size of its table.
TEST(StandInLayout, TablesAndProtocolsHaveTheUefiAndPiSizes) {
  // Each size can be traced from the last offset checked below. EFI_BOOT_SERVICES ends with
  // CreateEventEx at 368 plus 8 bytes, giving 376. EFI_MM_ACCESS_PROTOCOL ends with the one-byte
  // OpenState at 33, and the 34 bytes used are padded to 40 so that the pointers in the next array
  // element stay aligned.
  ExpectFigures("sizeof", {SIZE_OF(EFI_GUID, 16), SIZE_OF(EFI_TABLE_HEADER, 24), SIZE_OF(EFI_BOOT_SERVICES, 376),
                           SIZE_OF(EFI_RUNTIME_SERVICES, 136), SIZE_OF(EFI_CONFIGURATION_TABLE, 24),
                           SIZE_OF(EFI_SYSTEM_TABLE, 120), SIZE_OF(EFI_MMRAM_DESCRIPTOR, 32),
                           SIZE_OF(EFI_MM_IO_ACCESS, 16), SIZE_OF(EFI_MM_CPU_IO_PROTOCOL, 32),
                           SIZE_OF(EFI_SMM_SYSTEM_TABLE2, 240), SIZE_OF(EFI_MM_ACCESS_PROTOCOL, 40),
                           SIZE_OF(EFI_SMM_BASE2_PROTOCOL, 16), SIZE_OF(EFI_SMM_VARIABLE_PROTOCOL, 32)});
  // A GUID takes its alignment of 4 from its widest member, the 32-bit Data1, and not from its
  // size of 16. Declaring it with 64-bit halves would keep the size but raise the alignment to 8,
  // and could add padding wherever a GUID is embedded.
  ExpectFigures("alignof",
                {ALIGNMENT_OF(EFI_GUID, 4), ALIGNMENT_OF(EFI_TABLE_HEADER, 8), ALIGNMENT_OF(EFI_SMM_SYSTEM_TABLE2, 8),
                 ALIGNMENT_OF(EFI_MMRAM_DESCRIPTOR, 8), ALIGNMENT_OF(EFI_MM_ACCESS_PROTOCOL, 8)});
}

// These structures mix member widths or embed other structures, so their offsets depend on packing
// and padding as well as on member order.
TEST(StandInLayout, HeadersAndSmallStructuresPlaceTheirMembersAsUefiAndPi) {
  // Two neighbours show what the figures catch. LockState at 32 and OpenState at 33 prove that a
  // BOOLEAN takes one byte, and Io at 16 proves that Mem is a whole 16-byte EFI_MM_IO_ACCESS held
  // by value, where a pointer would put Io at 8.
  ExpectFigures("offsetof", {MEMBER_AT(EFI_GUID, Data1, 0),
                             MEMBER_AT(EFI_GUID, Data2, 4),
                             MEMBER_AT(EFI_GUID, Data3, 6),
                             MEMBER_AT(EFI_GUID, Data4, 8),
                             MEMBER_AT(EFI_TABLE_HEADER, Signature, 0),
                             MEMBER_AT(EFI_TABLE_HEADER, Revision, 8),
                             MEMBER_AT(EFI_TABLE_HEADER, HeaderSize, 12),
                             MEMBER_AT(EFI_TABLE_HEADER, CRC32, 16),
                             MEMBER_AT(EFI_TABLE_HEADER, Reserved, 20),
                             MEMBER_AT(EFI_CONFIGURATION_TABLE, VendorGuid, 0),
                             MEMBER_AT(EFI_CONFIGURATION_TABLE, VendorTable, 16),
                             MEMBER_AT(EFI_MMRAM_DESCRIPTOR, PhysicalStart, 0),
                             MEMBER_AT(EFI_MMRAM_DESCRIPTOR, CpuStart, 8),
                             MEMBER_AT(EFI_MMRAM_DESCRIPTOR, PhysicalSize, 16),
                             MEMBER_AT(EFI_MMRAM_DESCRIPTOR, RegionState, 24),
                             MEMBER_AT(EFI_MM_ACCESS_PROTOCOL, Open, 0),
                             MEMBER_AT(EFI_MM_ACCESS_PROTOCOL, Close, 8),
                             MEMBER_AT(EFI_MM_ACCESS_PROTOCOL, Lock, 16),
                             MEMBER_AT(EFI_MM_ACCESS_PROTOCOL, GetCapabilities, 24),
                             MEMBER_AT(EFI_MM_ACCESS_PROTOCOL, LockState, 32),
                             MEMBER_AT(EFI_MM_ACCESS_PROTOCOL, OpenState, 33),
                             MEMBER_AT(EFI_SMM_BASE2_PROTOCOL, InSmm, 0),
                             MEMBER_AT(EFI_SMM_BASE2_PROTOCOL, GetSmstLocation, 8),
                             MEMBER_AT(EFI_SMM_VARIABLE_PROTOCOL, SmmGetVariable, 0),
                             MEMBER_AT(EFI_SMM_VARIABLE_PROTOCOL, SmmGetNextVariableName, 8),
                             MEMBER_AT(EFI_SMM_VARIABLE_PROTOCOL, SmmSetVariable, 16),
                             MEMBER_AT(EFI_SMM_VARIABLE_PROTOCOL, SmmQueryVariableInfo, 24),
                             MEMBER_AT(EFI_MM_IO_ACCESS, Read, 0),
                             MEMBER_AT(EFI_MM_IO_ACCESS, Write, 8),
                             MEMBER_AT(EFI_MM_CPU_IO_PROTOCOL, Mem, 0),
                             MEMBER_AT(EFI_MM_CPU_IO_PROTOCOL, Io, 16)});
}

// FirmwareRevision is a 32-bit value at 32, yet ConsoleInHandle starts at 40: the four bytes from
// 36 are alignment padding. Packing the structure would pull the later pointers down by four.
TEST(StandInLayout, SystemTablePlacesItsMembersAsUefi) {
  ExpectFigures("offsetof",
                {MEMBER_AT(EFI_SYSTEM_TABLE, Hdr, 0), MEMBER_AT(EFI_SYSTEM_TABLE, FirmwareVendor, 24),
                 MEMBER_AT(EFI_SYSTEM_TABLE, FirmwareRevision, 32), MEMBER_AT(EFI_SYSTEM_TABLE, ConsoleInHandle, 40),
                 MEMBER_AT(EFI_SYSTEM_TABLE, ConIn, 48), MEMBER_AT(EFI_SYSTEM_TABLE, ConsoleOutHandle, 56),
                 MEMBER_AT(EFI_SYSTEM_TABLE, ConOut, 64), MEMBER_AT(EFI_SYSTEM_TABLE, StandardErrorHandle, 72),
                 MEMBER_AT(EFI_SYSTEM_TABLE, StdErr, 80), MEMBER_AT(EFI_SYSTEM_TABLE, RuntimeServices, 88),
                 MEMBER_AT(EFI_SYSTEM_TABLE, BootServices, 96), MEMBER_AT(EFI_SYSTEM_TABLE, NumberOfTableEntries, 104),
                 MEMBER_AT(EFI_SYSTEM_TABLE, ConfigurationTable, 112)});
}

// After the 24-byte header come 44 pointer-sized slots, so slot n, counted from 0, lies at 24 +
// 8n. LocateProtocol is slot 37: 24 + 296 = 320. The last slot ends at 376, the size checked
// above.
TEST(StandInLayout, BootServicesPlaceEveryServiceAsUefi) {
  // Swapping two slots leaves the size of the table unchanged and shows up only in these offsets.
  // Reserved at 160 holds a place between HandleProtocol and RegisterProtocolNotify; without it
  // the members from 168 on would all move down by 8.
  ExpectFigures("offsetof", {MEMBER_AT(EFI_BOOT_SERVICES, Hdr, 0),
                             MEMBER_AT(EFI_BOOT_SERVICES, RaiseTPL, 24),
                             MEMBER_AT(EFI_BOOT_SERVICES, RestoreTPL, 32),
                             MEMBER_AT(EFI_BOOT_SERVICES, AllocatePages, 40),
                             MEMBER_AT(EFI_BOOT_SERVICES, FreePages, 48),
                             MEMBER_AT(EFI_BOOT_SERVICES, GetMemoryMap, 56),
                             MEMBER_AT(EFI_BOOT_SERVICES, AllocatePool, 64),
                             MEMBER_AT(EFI_BOOT_SERVICES, FreePool, 72),
                             MEMBER_AT(EFI_BOOT_SERVICES, CreateEvent, 80),
                             MEMBER_AT(EFI_BOOT_SERVICES, SetTimer, 88),
                             MEMBER_AT(EFI_BOOT_SERVICES, WaitForEvent, 96),
                             MEMBER_AT(EFI_BOOT_SERVICES, SignalEvent, 104),
                             MEMBER_AT(EFI_BOOT_SERVICES, CloseEvent, 112),
                             MEMBER_AT(EFI_BOOT_SERVICES, CheckEvent, 120),
                             MEMBER_AT(EFI_BOOT_SERVICES, InstallProtocolInterface, 128),
                             MEMBER_AT(EFI_BOOT_SERVICES, ReinstallProtocolInterface, 136),
                             MEMBER_AT(EFI_BOOT_SERVICES, UninstallProtocolInterface, 144),
                             MEMBER_AT(EFI_BOOT_SERVICES, HandleProtocol, 152),
                             MEMBER_AT(EFI_BOOT_SERVICES, Reserved, 160),
                             MEMBER_AT(EFI_BOOT_SERVICES, RegisterProtocolNotify, 168),
                             MEMBER_AT(EFI_BOOT_SERVICES, LocateHandle, 176),
                             MEMBER_AT(EFI_BOOT_SERVICES, LocateDevicePath, 184),
                             MEMBER_AT(EFI_BOOT_SERVICES, InstallConfigurationTable, 192),
                             MEMBER_AT(EFI_BOOT_SERVICES, LoadImage, 200),
                             MEMBER_AT(EFI_BOOT_SERVICES, StartImage, 208),
                             MEMBER_AT(EFI_BOOT_SERVICES, Exit, 216),
                             MEMBER_AT(EFI_BOOT_SERVICES, UnloadImage, 224),
                             MEMBER_AT(EFI_BOOT_SERVICES, ExitBootServices, 232),
                             MEMBER_AT(EFI_BOOT_SERVICES, GetNextMonotonicCount, 240),
                             MEMBER_AT(EFI_BOOT_SERVICES, Stall, 248),
                             MEMBER_AT(EFI_BOOT_SERVICES, SetWatchdogTimer, 256),
                             MEMBER_AT(EFI_BOOT_SERVICES, ConnectController, 264),
                             MEMBER_AT(EFI_BOOT_SERVICES, DisconnectController, 272),
                             MEMBER_AT(EFI_BOOT_SERVICES, OpenProtocol, 280),
                             MEMBER_AT(EFI_BOOT_SERVICES, CloseProtocol, 288),
                             MEMBER_AT(EFI_BOOT_SERVICES, OpenProtocolInformation, 296),
                             MEMBER_AT(EFI_BOOT_SERVICES, ProtocolsPerHandle, 304),
                             MEMBER_AT(EFI_BOOT_SERVICES, LocateHandleBuffer, 312),
                             MEMBER_AT(EFI_BOOT_SERVICES, LocateProtocol, 320),
                             MEMBER_AT(EFI_BOOT_SERVICES, InstallMultipleProtocolInterfaces, 328),
                             MEMBER_AT(EFI_BOOT_SERVICES, UninstallMultipleProtocolInterfaces, 336),
                             MEMBER_AT(EFI_BOOT_SERVICES, CalculateCrc32, 344),
                             MEMBER_AT(EFI_BOOT_SERVICES, CopyMem, 352),
                             MEMBER_AT(EFI_BOOT_SERVICES, SetMem, 360),
                             MEMBER_AT(EFI_BOOT_SERVICES, CreateEventEx, 368)});
}

// The rule is the same as for the boot services: a 24-byte header, then 14 slots of 8 bytes.
// GetVariable is slot 6, so 24 + 48 = 72, and QueryVariableInfo is slot 13, so 24 + 104 = 128.
TEST(StandInLayout, RuntimeServicesPlaceEveryServiceAsUefi) {
  ExpectFigures(
      "offsetof",
      {MEMBER_AT(EFI_RUNTIME_SERVICES, Hdr, 0), MEMBER_AT(EFI_RUNTIME_SERVICES, GetTime, 24),
       MEMBER_AT(EFI_RUNTIME_SERVICES, SetTime, 32), MEMBER_AT(EFI_RUNTIME_SERVICES, GetWakeupTime, 40),
       MEMBER_AT(EFI_RUNTIME_SERVICES, SetWakeupTime, 48), MEMBER_AT(EFI_RUNTIME_SERVICES, SetVirtualAddressMap, 56),
       MEMBER_AT(EFI_RUNTIME_SERVICES, ConvertPointer, 64), MEMBER_AT(EFI_RUNTIME_SERVICES, GetVariable, 72),
       MEMBER_AT(EFI_RUNTIME_SERVICES, GetNextVariableName, 80), MEMBER_AT(EFI_RUNTIME_SERVICES, SetVariable, 88),
       MEMBER_AT(EFI_RUNTIME_SERVICES, GetNextHighMonotonicCount, 96),
       MEMBER_AT(EFI_RUNTIME_SERVICES, ResetSystem, 104), MEMBER_AT(EFI_RUNTIME_SERVICES, UpdateCapsule, 112),
       MEMBER_AT(EFI_RUNTIME_SERVICES, QueryCapsuleCapabilities, 120),
       MEMBER_AT(EFI_RUNTIME_SERVICES, QueryVariableInfo, 128)});
}

// Unlike the boot and runtime tables, this one does not follow the 24 + 8n rule all the way,
// because it embeds a structure and mixes data members with services.
TEST(StandInLayout, SmmServicesTablePlacesEveryMemberAsPi) {
  // SmmIo is a 32-byte protocol held by value, so the next member starts at 48 + 32 = 80. Turning
  // it into a pointer would shift everything after it by 24 bytes, and a call through
  // SmmLocateProtocol would then fetch the wrong slot. From 80 on the members are 8 bytes apart up
  // to SmiHandlerUnRegister at 232, which ends the table at 240.
  ExpectFigures("offsetof", {MEMBER_AT(EFI_SMM_SYSTEM_TABLE2, Hdr, 0),
                             MEMBER_AT(EFI_SMM_SYSTEM_TABLE2, SmmFirmwareVendor, 24),
                             MEMBER_AT(EFI_SMM_SYSTEM_TABLE2, SmmFirmwareRevision, 32),
                             MEMBER_AT(EFI_SMM_SYSTEM_TABLE2, SmmInstallConfigurationTable, 40),
                             MEMBER_AT(EFI_SMM_SYSTEM_TABLE2, SmmIo, 48),
                             MEMBER_AT(EFI_SMM_SYSTEM_TABLE2, SmmAllocatePool, 80),
                             MEMBER_AT(EFI_SMM_SYSTEM_TABLE2, SmmFreePool, 88),
                             MEMBER_AT(EFI_SMM_SYSTEM_TABLE2, SmmAllocatePages, 96),
                             MEMBER_AT(EFI_SMM_SYSTEM_TABLE2, SmmFreePages, 104),
                             MEMBER_AT(EFI_SMM_SYSTEM_TABLE2, SmmStartupThisAp, 112),
                             MEMBER_AT(EFI_SMM_SYSTEM_TABLE2, CurrentlyExecutingCpu, 120),
                             MEMBER_AT(EFI_SMM_SYSTEM_TABLE2, NumberOfCpus, 128),
                             MEMBER_AT(EFI_SMM_SYSTEM_TABLE2, CpuSaveStateSize, 136),
                             MEMBER_AT(EFI_SMM_SYSTEM_TABLE2, CpuSaveState, 144),
                             MEMBER_AT(EFI_SMM_SYSTEM_TABLE2, NumberOfTableEntries, 152),
                             MEMBER_AT(EFI_SMM_SYSTEM_TABLE2, SmmConfigurationTable, 160),
                             MEMBER_AT(EFI_SMM_SYSTEM_TABLE2, SmmInstallProtocolInterface, 168),
                             MEMBER_AT(EFI_SMM_SYSTEM_TABLE2, SmmUninstallProtocolInterface, 176),
                             MEMBER_AT(EFI_SMM_SYSTEM_TABLE2, SmmHandleProtocol, 184),
                             MEMBER_AT(EFI_SMM_SYSTEM_TABLE2, SmmRegisterProtocolNotify, 192),
                             MEMBER_AT(EFI_SMM_SYSTEM_TABLE2, SmmLocateHandle, 200),
                             MEMBER_AT(EFI_SMM_SYSTEM_TABLE2, SmmLocateProtocol, 208),
                             MEMBER_AT(EFI_SMM_SYSTEM_TABLE2, SmiManage, 216),
                             MEMBER_AT(EFI_SMM_SYSTEM_TABLE2, SmiHandlerRegister, 224),
                             MEMBER_AT(EFI_SMM_SYSTEM_TABLE2, SmiHandlerUnRegister, 232)});
}

// MdeModulePkg's variable check interface, as its VarCheck.h and
// SmmVarCheck.h lay it out.
TEST(StandInLayout, VariableCheckInterfaceIsLaidOutAsMdeModulePkgs) {
  // VARIABLE_ENTRY_PROPERTY holds its property by value: two pointers take 16 bytes and the
  // 24-byte VAR_CHECK_VARIABLE_PROPERTY follows, giving 40. Each of the two protocols is three
  // function pointers.
  ExpectFigures("sizeof", {SIZE_OF(VAR_CHECK_VARIABLE_PROPERTY, 24), SIZE_OF(VARIABLE_ENTRY_PROPERTY, 40),
                           SIZE_OF(EDKII_SMM_VAR_CHECK_PROTOCOL, 24), SIZE_OF(EDKII_VAR_CHECK_PROTOCOL, 24)});
  // Revision and Property take two bytes each, which puts Attributes at 4 and MinSize at 8 with no
  // padding between them. The SMM protocol and its counterpart have the same shape under different
  // member names, so both are listed.
  ExpectFigures(
      "offsetof",
      {MEMBER_AT(VAR_CHECK_VARIABLE_PROPERTY, Revision, 0), MEMBER_AT(VAR_CHECK_VARIABLE_PROPERTY, Property, 2),
       MEMBER_AT(VAR_CHECK_VARIABLE_PROPERTY, Attributes, 4), MEMBER_AT(VAR_CHECK_VARIABLE_PROPERTY, MinSize, 8),
       MEMBER_AT(VAR_CHECK_VARIABLE_PROPERTY, MaxSize, 16), MEMBER_AT(VARIABLE_ENTRY_PROPERTY, Guid, 0),
       MEMBER_AT(VARIABLE_ENTRY_PROPERTY, Name, 8), MEMBER_AT(VARIABLE_ENTRY_PROPERTY, VariableProperty, 16),
       MEMBER_AT(EDKII_SMM_VAR_CHECK_PROTOCOL, SmmRegisterSetVariableCheckHandler, 0),
       MEMBER_AT(EDKII_SMM_VAR_CHECK_PROTOCOL, SmmVariablePropertySet, 8),
       MEMBER_AT(EDKII_SMM_VAR_CHECK_PROTOCOL, SmmVariablePropertyGet, 16),
       MEMBER_AT(EDKII_VAR_CHECK_PROTOCOL, RegisterSetVariableCheckHandler, 0),
       MEMBER_AT(EDKII_VAR_CHECK_PROTOCOL, VariablePropertySet, 8),
       MEMBER_AT(EDKII_VAR_CHECK_PROTOCOL, VariablePropertyGet, 16)});
  ExpectFigures("value", {VALUE_OF(VAR_CHECK_VARIABLE_PROPERTY_REVISION, 0x0001),
                          VALUE_OF(VAR_CHECK_VARIABLE_PROPERTY_READ_ONLY, 0x1)});
  // A check handler has exactly the type of the SetVariable service, so a function of that
  // signature can be registered without a cast. The signature itself is spelled out in the last
  // test of this file.
  EXPECT_TRUE((std::is_same_v<VAR_CHECK_SET_VARIABLE_CHECK_HANDLER, EFI_SET_VARIABLE>));
  // The typedef and the struct tag must name one type. Code that uses the tag, such as a forward
  // declaration or a This parameter written with it, would otherwise see an unrelated incomplete
  // struct.
  EXPECT_TRUE((std::is_same_v<EDKII_SMM_VAR_CHECK_PROTOCOL, struct _EDKII_SMM_VAR_CHECK_PROTOCOL>));
}

// Protocols are looked up by GUID value, so a mistyped digit still compiles and only shows at run
// time as a protocol that is not found. The layout tests cannot notice it either.
TEST(StandInLayout, ProtocolGuidsAreTheRegisteredValues) {
  // Storing each GUID in an EFI_GUID member lets the macro be a brace-enclosed initialiser, which
  // could not be passed straight to FormatGuid as an expression inside EXPECT_EQ.
  const struct {
    const char* name;
    EFI_GUID guid;
    // The text form prints Data1, Data2 and Data3 as numbers and then the eight bytes of Data4 in
    // order. The digits here are upper case, and FormatGuid has to produce the same case for the
    // comparison to hold.
    const char* expected;
  } guids[] = {
      {"EFI_SMM_ACCESS2_PROTOCOL_GUID", EFI_SMM_ACCESS2_PROTOCOL_GUID, "C2702B74-800C-4131-8746-8FB5B89CE4AC"},
      {"EFI_SMM_BASE2_PROTOCOL_GUID", EFI_SMM_BASE2_PROTOCOL_GUID, "F4CCBFB7-F6E0-47FD-9DD4-10A8F150C191"},
      {"EFI_SMM_VARIABLE_PROTOCOL_GUID", EFI_SMM_VARIABLE_PROTOCOL_GUID, "ED32D533-99E6-4209-9CC0-2D72CDD998A7"},
      {"EDKII_SMM_VAR_CHECK_PROTOCOL_GUID", EDKII_SMM_VAR_CHECK_PROTOCOL_GUID, "B0D8F3C1-B7DE-4C11-BC89-2FB562C8C411"},
      {"EDKII_VAR_CHECK_PROTOCOL_GUID", EDKII_VAR_CHECK_PROTOCOL_GUID, "AF23B340-97B4-4685-8D4F-A3F28169B21D"},
  };
  for (const auto& row : guids) {
    // The rows share one EXPECT_EQ, so without the trace a failure would not name the macro that
    // is wrong.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FormatGuid(row.guid), row.expected);
  }
}

// An error is its code with bit 63 set: EFI_NOT_FOUND is code 14, hence 0x800000000000000E.
// Warnings leave the high bit clear, so EFI_LOAD_ERROR and EFI_WARN_UNKNOWN_GLYPH share code 1 and
// differ in that bit alone.
TEST(StandInLayout, StatusCodesAreUefiReturnStatusValues) {
  // The error codes listed are not contiguous. They step from 0x1C to 0x1F and from 0x21 to 0x23,
  // so a value cannot be derived by counting rows, and a new row needs its own figure.
  ExpectFigures("status", {VALUE_OF(EFI_SUCCESS, 0x0),
                           VALUE_OF(EFI_LOAD_ERROR, 0x8000000000000001),
                           VALUE_OF(EFI_INVALID_PARAMETER, 0x8000000000000002),
                           VALUE_OF(EFI_UNSUPPORTED, 0x8000000000000003),
                           VALUE_OF(EFI_BAD_BUFFER_SIZE, 0x8000000000000004),
                           VALUE_OF(EFI_BUFFER_TOO_SMALL, 0x8000000000000005),
                           VALUE_OF(EFI_NOT_READY, 0x8000000000000006),
                           VALUE_OF(EFI_DEVICE_ERROR, 0x8000000000000007),
                           VALUE_OF(EFI_WRITE_PROTECTED, 0x8000000000000008),
                           VALUE_OF(EFI_OUT_OF_RESOURCES, 0x8000000000000009),
                           VALUE_OF(EFI_VOLUME_CORRUPTED, 0x800000000000000A),
                           VALUE_OF(EFI_VOLUME_FULL, 0x800000000000000B),
                           VALUE_OF(EFI_NO_MEDIA, 0x800000000000000C),
                           VALUE_OF(EFI_MEDIA_CHANGED, 0x800000000000000D),
                           VALUE_OF(EFI_NOT_FOUND, 0x800000000000000E),
                           VALUE_OF(EFI_ACCESS_DENIED, 0x800000000000000F),
                           VALUE_OF(EFI_NO_RESPONSE, 0x8000000000000010),
                           VALUE_OF(EFI_NO_MAPPING, 0x8000000000000011),
                           VALUE_OF(EFI_TIMEOUT, 0x8000000000000012),
                           VALUE_OF(EFI_NOT_STARTED, 0x8000000000000013),
                           VALUE_OF(EFI_ALREADY_STARTED, 0x8000000000000014),
                           VALUE_OF(EFI_ABORTED, 0x8000000000000015),
                           VALUE_OF(EFI_ICMP_ERROR, 0x8000000000000016),
                           VALUE_OF(EFI_TFTP_ERROR, 0x8000000000000017),
                           VALUE_OF(EFI_PROTOCOL_ERROR, 0x8000000000000018),
                           VALUE_OF(EFI_INCOMPATIBLE_VERSION, 0x8000000000000019),
                           VALUE_OF(EFI_SECURITY_VIOLATION, 0x800000000000001A),
                           VALUE_OF(EFI_CRC_ERROR, 0x800000000000001B),
                           VALUE_OF(EFI_END_OF_MEDIA, 0x800000000000001C),
                           VALUE_OF(EFI_END_OF_FILE, 0x800000000000001F),
                           VALUE_OF(EFI_INVALID_LANGUAGE, 0x8000000000000020),
                           VALUE_OF(EFI_COMPROMISED_DATA, 0x8000000000000021),
                           VALUE_OF(EFI_HTTP_ERROR, 0x8000000000000023),
                           VALUE_OF(EFI_WARN_UNKNOWN_GLYPH, 0x1),
                           VALUE_OF(EFI_WARN_DELETE_FAILURE, 0x2),
                           VALUE_OF(EFI_WARN_WRITE_FAILURE, 0x3),
                           VALUE_OF(EFI_WARN_BUFFER_TOO_SMALL, 0x4),
                           VALUE_OF(EFI_WARN_STALE_DATA, 0x5),
                           VALUE_OF(EFI_WARN_FILE_SYSTEM, 0x6),
                           VALUE_OF(EFI_WARN_RESET_REQUIRED, 0x7)});

  // A status is a RETURN_STATUS, success included: compared with, stored in
  // or returned as a UINTN without conversion, as upstream.
  EXPECT_TRUE((std::is_same_v<decltype(EFI_SUCCESS), RETURN_STATUS>));
  // If the success macro expanded to a bare 0, decltype would give int. The value check above
  // would still pass, and only the type checks here would fail.
  EXPECT_TRUE((std::is_same_v<decltype(RETURN_SUCCESS), RETURN_STATUS>));
  // One error and one warning are sampled here, since the two groups are encoded differently: one
  // with the high bit set, the other without it.
  EXPECT_TRUE((std::is_same_v<decltype(EFI_NOT_FOUND), RETURN_STATUS>));
  EXPECT_TRUE((std::is_same_v<decltype(EFI_WARN_STALE_DATA), RETURN_STATUS>));
  // The width matters wherever no parameter type forces a conversion, as in a variadic call: a
  // plain int 0 would be passed as 4 bytes while the reader expects 8.
  EXPECT_EQ(sizeof(EFI_SUCCESS), 8u);
}

// The cases close in on the boundary from both sides: 0x7FFFFFFFFFFFFFFF is the largest value that
// is not an error and 0x8000000000000000 the smallest that is. The values 0x2000000000000001 and
// 0xA000000000000000 both have bit 61 set and differ in outcome, so that bit must play no part.
TEST(StandInLayout, EfiErrorIsTrueExactlyWhenTheHighBitIsSet) {
  const struct {
    EFI_STATUS status;
    bool error;
  } cases[] = {
      {EFI_SUCCESS, false},        {EFI_WARN_UNKNOWN_GLYPH, false}, {EFI_WARN_RESET_REQUIRED, false},
      {0x2000000000000001, false}, {0x7FFFFFFFFFFFFFFF, false},     {EFI_LOAD_ERROR, true},
      {EFI_NOT_FOUND, true},       {0xA000000000000000, true},      {0x8000000000000000, true},
      {0xFFFFFFFFFFFFFFFF, true},
  };
  for (const auto& c : cases) {
    // The status is streamed as an unsigned integer, so the trace shows it in decimal:
    // EFI_LOAD_ERROR appears as 9223372036854775809.
    SCOPED_TRACE(c.status);
    EXPECT_EQ(EFI_ERROR(c.status), c.error);
    // Both macros run over the same rows, so they cannot drift apart on any of these values.
    EXPECT_EQ(RETURN_ERROR(c.status), c.error);
  }
  // The result has to be a truth value and not the masked status. A masked 0x8000000000000000
  // stored in a one-byte BOOLEAN would be cut to 0, and an error would read as success.
  EXPECT_TRUE((std::is_same_v<decltype(EFI_ERROR(EFI_SUCCESS)), bool>));
}

// Enumerators without an explicit value are numbered by position, so inserting or dropping one
// renumbers those after it without any compile error. Writing out each value makes such a shift
// visible.
TEST(StandInLayout, EnumerationsHaveTheUefiValues) {
  // EfiMaxMemoryType is a bound and not a memory type: it is one past EfiUnacceptedMemoryType, 15
  // + 1 = 16, and moves when a type is added before it.
  ExpectFigures(
      "EFI_MEMORY_TYPE",
      {VALUE_OF(EfiReservedMemoryType, 0), VALUE_OF(EfiLoaderCode, 1), VALUE_OF(EfiLoaderData, 2),
       VALUE_OF(EfiBootServicesCode, 3), VALUE_OF(EfiBootServicesData, 4), VALUE_OF(EfiRuntimeServicesCode, 5),
       VALUE_OF(EfiRuntimeServicesData, 6), VALUE_OF(EfiConventionalMemory, 7), VALUE_OF(EfiUnusableMemory, 8),
       VALUE_OF(EfiACPIReclaimMemory, 9), VALUE_OF(EfiACPIMemoryNVS, 10), VALUE_OF(EfiMemoryMappedIO, 11),
       VALUE_OF(EfiMemoryMappedIOPortSpace, 12), VALUE_OF(EfiPalCode, 13), VALUE_OF(EfiPersistentMemory, 14),
       VALUE_OF(EfiUnacceptedMemoryType, 15), VALUE_OF(EfiMaxMemoryType, 16)});
  // MaxAllocateType is likewise the bound after the three usable values 0 to 2.
  ExpectFigures("EFI_ALLOCATE_TYPE", {VALUE_OF(AllocateAnyPages, 0), VALUE_OF(AllocateMaxAddress, 1),
                                      VALUE_OF(AllocateAddress, 2), VALUE_OF(MaxAllocateType, 3)});
  ExpectFigures("EFI_INTERFACE_TYPE", {VALUE_OF(EFI_NATIVE_INTERFACE, 0)});
}

// These constants are combined with OR and tested with AND, so each must keep its own bit.
// Non-volatile, boot service and runtime access together, for example, give 0x01 | 0x02 | 0x04 =
// 0x07.
TEST(StandInLayout, AttributeAndStateBitsHaveTheUefiAndPiValues) {
  ExpectFigures(
      "variable attribute",
      {VALUE_OF(EFI_VARIABLE_NON_VOLATILE, 0x01), VALUE_OF(EFI_VARIABLE_BOOTSERVICE_ACCESS, 0x02),
       VALUE_OF(EFI_VARIABLE_RUNTIME_ACCESS, 0x04), VALUE_OF(EFI_VARIABLE_HARDWARE_ERROR_RECORD, 0x08),
       VALUE_OF(EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS, 0x10),
       VALUE_OF(EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS, 0x20), VALUE_OF(EFI_VARIABLE_APPEND_WRITE, 0x40)});
  // The open, closed and locked states are checked under both the MMRAM and the SMRAM names,
  // because code may use either spelling for the same RegionState bits. A region that is closed
  // and locked reads 0x02 | 0x04 = 0x06 under both.
  ExpectFigures("SMRAM state",
                {VALUE_OF(EFI_MMRAM_OPEN, 0x01), VALUE_OF(EFI_MMRAM_CLOSED, 0x02), VALUE_OF(EFI_MMRAM_LOCKED, 0x04),
                 VALUE_OF(EFI_CACHEABLE, 0x08), VALUE_OF(EFI_ALLOCATED, 0x10), VALUE_OF(EFI_NEEDS_TESTING, 0x20),
                 VALUE_OF(EFI_NEEDS_ECC_INITIALIZATION, 0x40), VALUE_OF(EFI_SMRAM_OPEN, 0x01),
                 VALUE_OF(EFI_SMRAM_CLOSED, 0x02), VALUE_OF(EFI_SMRAM_LOCKED, 0x04)});
  // MAX_BIT is the top bit of a 64-bit UINTN, the same bit that marks an error status above.
  ExpectFigures("constant", {VALUE_OF(TRUE, 1), VALUE_OF(FALSE, 0), VALUE_OF(MAX_BIT, 0x8000000000000000),
                             VALUE_OF(BIT0, 0x1), VALUE_OF(BIT7, 0x80), VALUE_OF(BIT31, 0x80000000)});
  // The value check cannot see the type: a bare 1 would be an int and C++ true a bool, and both
  // equal 1. The type decides overload choice and template deduction wherever TRUE is passed.
  EXPECT_TRUE((std::is_same_v<decltype(TRUE), BOOLEAN>));
}

TEST(StandInLayout, NullIsTheCompilersNullPointerConstantAsUpstream) {
  // Upstream's C++ NULL is __null: an integer null pointer constant of
  // pointer width, which converts to every pointer type.
  EXPECT_TRUE(std::is_integral_v<decltype(NULL)>);
  // A NULL defined as a plain 0 would pass the integral check above but be only 4 bytes wide, too
  // narrow for a variadic argument that is read back as a pointer.
  EXPECT_EQ(sizeof(NULL), sizeof(VOID*));
  // The initialisation is itself a check, made at compile time. The C definition ((VOID*)0) would
  // not convert to EFI_SMM_SYSTEM_TABLE2* in C++, so the file would not build.
  EFI_SMM_SYSTEM_TABLE2* table = NULL;
  EXPECT_EQ(table, nullptr);
}

// Equal layouts are not enough here. Two structs with the same members are still distinct types in
// C++, and a pointer to one would not convert to a pointer to the other, so modules that mix MM
// and SMM spellings need true aliases.
TEST(StandInLayout, MmNamesAndTheirSmmAliasesAreOneTypeAsUpstream) {
  EXPECT_TRUE((std::is_same_v<EFI_SMM_ACCESS2_PROTOCOL, EFI_MM_ACCESS_PROTOCOL>));
  // Comparing with the struct tag makes sure that the typedef names the tagged struct itself and
  // not a second, look-alike definition.
  EXPECT_TRUE((std::is_same_v<EFI_MM_ACCESS_PROTOCOL, struct _EFI_MM_ACCESS_PROTOCOL>));
  EXPECT_TRUE((std::is_same_v<EFI_SMRAM_DESCRIPTOR, EFI_MMRAM_DESCRIPTOR>));
  EXPECT_TRUE((std::is_same_v<EFI_SMM_CPU_IO2_PROTOCOL, EFI_MM_CPU_IO_PROTOCOL>));
  EXPECT_TRUE((std::is_same_v<EFI_MM_CPU_IO_PROTOCOL, struct _EFI_MM_CPU_IO_PROTOCOL>));
  // decltype reads the member's declared type without needing an object. It confirms that SmmIo is
  // the protocol itself and not a pointer to it, which is what the step from 48 to 80 in the
  // table's offsets relies on.
  EXPECT_TRUE((std::is_same_v<decltype(EFI_SMM_SYSTEM_TABLE2::SmmIo), EFI_MM_CPU_IO_PROTOCOL>));
  EXPECT_TRUE((std::is_same_v<EFI_SMM_CAPABILITIES2, EFI_MM_CAPABILITIES>));
  // Function pointer types have to match as well, or a host function written against one spelling
  // could not be stored in a slot declared with the other.
  EXPECT_TRUE((std::is_same_v<EFI_SMM_OPEN2, EFI_MM_OPEN>));
  EXPECT_TRUE((std::is_same_v<EFI_SMM_SYSTEM_TABLE2, struct _EFI_SMM_SYSTEM_TABLE2>));
  EXPECT_TRUE((std::is_same_v<EFI_SMM_BASE2_PROTOCOL, struct _EFI_SMM_BASE2_PROTOCOL>));
  EXPECT_TRUE((std::is_same_v<EFI_SMM_VARIABLE_PROTOCOL, struct _EFI_SMM_VARIABLE_PROTOCOL>));
}

// The two conventions pass arguments in different registers: the first pointer goes in RCX under
// the Microsoft convention and in RDI under System V. A caller and a service that disagree would
// still link, but the service would read its argument from the wrong place.
TEST(StandInLayout, ServicesUseTheMicrosoftX64CallingConvention) {
  // The tool chains define EFIAPI on the command line as this attribute; the
  // compilers keep it in the function type, so a service declared without it
  // (or an EFIAPI that lost it) is another type.
  using FreePoolMsAbi = EFI_STATUS(__attribute__((ms_abi))*)(VOID*);
  using FreePoolSysV = EFI_STATUS (*)(VOID*);
  // The attribute is written out in FreePoolMsAbi instead of using EFIAPI, so this comparison does
  // not depend on how EFIAPI is defined.
  EXPECT_TRUE((std::is_same_v<EFI_FREE_POOL, FreePoolMsAbi>));
  // This keeps the line above meaningful. If a compiler dropped the attribute from the type, both
  // aliases would be the same and the first check would pass without proving anything.
  EXPECT_FALSE((std::is_same_v<EFI_FREE_POOL, FreePoolSysV>));
}

// The aliases write each signature out with EFIAPI, so a change in parameter type, order,
// constness or result gives a different type and fails. An empty EFIAPI would vanish from both
// sides alike and go unnoticed here; the calling convention test above catches that case.
TEST(StandInLayout, ServicesTheHostCallsHaveTheUefiAndPiSignatures) {
  using LocateProtocol = EFI_STATUS(EFIAPI*)(EFI_GUID*, VOID*, VOID**);
  using InstallProtocolInterface = EFI_STATUS(EFIAPI*)(EFI_HANDLE*, EFI_GUID*, EFI_INTERFACE_TYPE, VOID*);
  using AllocatePool = EFI_STATUS(EFIAPI*)(EFI_MEMORY_TYPE, UINTN, VOID**);
  using FreePool = EFI_STATUS(EFIAPI*)(VOID*);
  using GetVariable = EFI_STATUS(EFIAPI*)(CHAR16*, EFI_GUID*, UINT32*, UINTN*, VOID*);
  using GetNextVariableName = EFI_STATUS(EFIAPI*)(UINTN*, CHAR16*, EFI_GUID*);
  using SetVariable = EFI_STATUS(EFIAPI*)(CHAR16*, EFI_GUID*, UINT32, UINTN, VOID*);
  using QueryVariableInfo = EFI_STATUS(EFIAPI*)(UINT32, UINT64*, UINT64*, UINT64*);
  using AccessControl = EFI_STATUS(EFIAPI*)(EFI_MM_ACCESS_PROTOCOL*);
  using Capabilities = EFI_STATUS(EFIAPI*)(const EFI_MM_ACCESS_PROTOCOL*, UINTN*, EFI_MMRAM_DESCRIPTOR*);
  using InSmm = EFI_STATUS(EFIAPI*)(const EFI_SMM_BASE2_PROTOCOL*, BOOLEAN*);
  using GetSmstLocation = EFI_STATUS(EFIAPI*)(const EFI_SMM_BASE2_PROTOCOL*, EFI_SMM_SYSTEM_TABLE2**);

  EXPECT_TRUE((std::is_same_v<EFI_LOCATE_PROTOCOL, LocateProtocol>));
  EXPECT_TRUE((std::is_same_v<EFI_INSTALL_PROTOCOL_INTERFACE, InstallProtocolInterface>));
  EXPECT_TRUE((std::is_same_v<EFI_ALLOCATE_POOL, AllocatePool>));
  EXPECT_TRUE((std::is_same_v<EFI_FREE_POOL, FreePool>));
  EXPECT_TRUE((std::is_same_v<EFI_GET_VARIABLE, GetVariable>));
  EXPECT_TRUE((std::is_same_v<EFI_GET_NEXT_VARIABLE_NAME, GetNextVariableName>));
  EXPECT_TRUE((std::is_same_v<EFI_SET_VARIABLE, SetVariable>));
  EXPECT_TRUE((std::is_same_v<EFI_QUERY_VARIABLE_INFO, QueryVariableInfo>));
  // Open, Close and Lock share one signature, so these three checks cannot reveal two of them
  // swapped in the protocol. The offsets 0, 8 and 16 checked earlier do that.
  EXPECT_TRUE((std::is_same_v<EFI_MM_OPEN, AccessControl>));
  EXPECT_TRUE((std::is_same_v<EFI_MM_CLOSE, AccessControl>));
  EXPECT_TRUE((std::is_same_v<EFI_MM_LOCK, AccessControl>));
  // The This pointer is const here but not in AccessControl. The qualifier is part of the function
  // type, so leaving it out would be a mismatch even though the call would look the same.
  EXPECT_TRUE((std::is_same_v<EFI_MM_CAPABILITIES, Capabilities>));
  EXPECT_TRUE((std::is_same_v<EFI_SMM_INSIDE_OUT2, InSmm>));
  EXPECT_TRUE((std::is_same_v<EFI_SMM_GET_SMST_LOCATION2, GetSmstLocation>));

  // The tables' typed members carry those types.
  EXPECT_TRUE((std::is_same_v<decltype(EFI_SMM_SYSTEM_TABLE2::SmmLocateProtocol), EFI_LOCATE_PROTOCOL>));
  // From here on the checks move from the typedefs to the members. A slot left as an untyped
  // service would have the right offset and still fail, since its type would not carry the
  // signature.
  EXPECT_TRUE(
      (std::is_same_v<decltype(EFI_SMM_SYSTEM_TABLE2::SmmInstallProtocolInterface), EFI_INSTALL_PROTOCOL_INTERFACE>));
  // The SMM table reuses the boot service types for pool allocation and protocol lookup, so a
  // single host function of that type can fill the slot in either table.
  EXPECT_TRUE((std::is_same_v<decltype(EFI_SMM_SYSTEM_TABLE2::SmmAllocatePool), EFI_ALLOCATE_POOL>));
  EXPECT_TRUE((std::is_same_v<decltype(EFI_BOOT_SERVICES::LocateProtocol), EFI_LOCATE_PROTOCOL>));
  EXPECT_TRUE((std::is_same_v<decltype(EFI_RUNTIME_SERVICES::GetVariable), EFI_GET_VARIABLE>));
  // SmmSetVariable has the same type as the runtime SetVariable service and as the variable check
  // handler tested above.
  EXPECT_TRUE((std::is_same_v<decltype(EFI_SMM_VARIABLE_PROTOCOL::SmmSetVariable), EFI_SET_VARIABLE>));
  // The address is taken only inside decltype, which is not evaluated, so this checks the
  // declaration and does not itself need a definition of CopyMem to link. The const source pointer
  // is part of the match.
  EXPECT_TRUE((std::is_same_v<decltype(&CopyMem), VOID*(EFIAPI*)(VOID*, const VOID*, UINTN)>));
  // These globals are looked at by type alone. They are neither read nor dereferenced, so the
  // checks hold whatever the pointers contain when the test runs.
  EXPECT_TRUE((std::is_same_v<decltype(gSmst), EFI_SMM_SYSTEM_TABLE2*>));
  EXPECT_TRUE((std::is_same_v<decltype(gBS), EFI_BOOT_SERVICES*>));
  EXPECT_TRUE((std::is_same_v<decltype(gRT), EFI_RUNTIME_SERVICES*>));
}

}  // namespace
