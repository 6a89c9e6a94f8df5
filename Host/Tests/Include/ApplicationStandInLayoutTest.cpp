// The stand-ins that the shell tool reaches, held to the figures of the UEFI,
// PI (DXE) and UEFI Shell specifications for X64: the MP services protocol
// and its processor information, the shell parameters protocol, the simple
// text output protocol behind the system table's console members, the
// HandleProtocol service, the BaseLib and UefiLib functions the tool calls,
// the variable-argument list of EFIAPI functions and the limits of Base.h;
// and BaseLib's X64 jump buffer, which every image's entry list uses.
//
// The text output members the host never calls are untyped slots: their
// offsets are checked here, their function types are not.

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

// In the order a module sees them (see StandInLayoutTest.cpp).
// clang-format off
extern "C" {
#include <Uefi.h>
#include <PiDxe.h>
#include <Library/BaseLib.h>
#include <Library/UefiLib.h>
#include <Protocol/MpService.h>
#include <Protocol/ShellParameters.h>
#include <Protocol/SimpleTextOut.h>
}
// clang-format on

#include "LayoutFigures.h"

namespace {

using tessaloran::layout::ExpectFigures;
using tessaloran::layout::FormatGuid;

// Compares what the included headers declare with figures written out here: sizes, alignments,
// offsets, constants, GUIDs, type identities and function signatures. Numbers travel as Figure
// rows, in which a macro pairs the compiler's value with the expected one, and ExpectFigures
// reports each mismatch under its name and carries on. Types go through std::is_same_v instead,
// since a pointer member keeps its size and offset whatever it points to. The tests share no state
// and call none of the declared services, so their order doesn't matter.
TEST(ApplicationStandInLayout, StructuresHaveThePublishedSizes) {
  // Seven 8-byte pointers make the 56 of the MP services protocol, and 8 + 4 + 12 + 24 the 48 of
  // the processor information, with no padding. VA_LIST has to be the single pointer of the
  // Microsoft X64 convention; the System V va_list of a Linux host takes 24 bytes and would fail
  // here.
  ExpectFigures("sizeof", {SIZE_OF(EFI_MP_SERVICES_PROTOCOL, 56), SIZE_OF(EFI_CPU_PHYSICAL_LOCATION, 12),
                           SIZE_OF(EFI_CPU_PHYSICAL_LOCATION2, 24), SIZE_OF(EXTENDED_PROCESSOR_INFORMATION, 24),
                           SIZE_OF(EFI_PROCESSOR_INFORMATION, 48), SIZE_OF(EFI_SHELL_PARAMETERS_PROTOCOL, 40),
                           SIZE_OF(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, 80), SIZE_OF(VA_LIST, 8)});
  ExpectFigures("alignof", {ALIGNMENT_OF(EFI_CPU_PHYSICAL_LOCATION, 4), ALIGNMENT_OF(EFI_PROCESSOR_INFORMATION, 8),
                            ALIGNMENT_OF(EFI_SHELL_PARAMETERS_PROTOCOL, 8)});
}

TEST(ApplicationStandInLayout, StructuresPlaceTheirMembersAsPublished) {
  // Offsets catch what sizeof can't, such as two swapped members of equal width. Core sits at 4 in
  // the first location structure but at 16 in the second, after Module, Tile and Die, so a pointer
  // to one can't be read as the other.
  ExpectFigures("offsetof", {MEMBER_AT(EFI_MP_SERVICES_PROTOCOL, GetNumberOfProcessors, 0),
                             MEMBER_AT(EFI_MP_SERVICES_PROTOCOL, GetProcessorInfo, 8),
                             MEMBER_AT(EFI_MP_SERVICES_PROTOCOL, StartupAllAPs, 16),
                             MEMBER_AT(EFI_MP_SERVICES_PROTOCOL, StartupThisAP, 24),
                             MEMBER_AT(EFI_MP_SERVICES_PROTOCOL, SwitchBSP, 32),
                             MEMBER_AT(EFI_MP_SERVICES_PROTOCOL, EnableDisableAP, 40),
                             MEMBER_AT(EFI_MP_SERVICES_PROTOCOL, WhoAmI, 48),
                             MEMBER_AT(EFI_CPU_PHYSICAL_LOCATION, Package, 0),
                             MEMBER_AT(EFI_CPU_PHYSICAL_LOCATION, Core, 4),
                             MEMBER_AT(EFI_CPU_PHYSICAL_LOCATION, Thread, 8),
                             MEMBER_AT(EFI_CPU_PHYSICAL_LOCATION2, Package, 0),
                             MEMBER_AT(EFI_CPU_PHYSICAL_LOCATION2, Module, 4),
                             MEMBER_AT(EFI_CPU_PHYSICAL_LOCATION2, Tile, 8),
                             MEMBER_AT(EFI_CPU_PHYSICAL_LOCATION2, Die, 12),
                             MEMBER_AT(EFI_CPU_PHYSICAL_LOCATION2, Core, 16),
                             MEMBER_AT(EFI_CPU_PHYSICAL_LOCATION2, Thread, 20),
                             MEMBER_AT(EFI_PROCESSOR_INFORMATION, ProcessorId, 0),
                             MEMBER_AT(EFI_PROCESSOR_INFORMATION, StatusFlag, 8),
                             MEMBER_AT(EFI_PROCESSOR_INFORMATION, Location, 12),
                             MEMBER_AT(EFI_PROCESSOR_INFORMATION, ExtendedInformation, 24),
                             MEMBER_AT(EFI_SHELL_PARAMETERS_PROTOCOL, Argv, 0),
                             MEMBER_AT(EFI_SHELL_PARAMETERS_PROTOCOL, Argc, 8),
                             MEMBER_AT(EFI_SHELL_PARAMETERS_PROTOCOL, StdIn, 16),
                             MEMBER_AT(EFI_SHELL_PARAMETERS_PROTOCOL, StdOut, 24),
                             MEMBER_AT(EFI_SHELL_PARAMETERS_PROTOCOL, StdErr, 32),
                             MEMBER_AT(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, Reset, 0),
                             MEMBER_AT(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, OutputString, 8),
                             MEMBER_AT(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, TestString, 16),
                             MEMBER_AT(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, QueryMode, 24),
                             MEMBER_AT(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, SetMode, 32),
                             MEMBER_AT(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, SetAttribute, 40),
                             MEMBER_AT(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, ClearScreen, 48),
                             MEMBER_AT(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, SetCursorPosition, 56),
                             MEMBER_AT(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, EnableCursor, 64),
                             MEMBER_AT(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, Mode, 72)});
}

// The general registers saved are those a callee must preserve in the Microsoft X64 convention,
// which includes Rdi and Rsi where System V leaves them to the caller.
TEST(ApplicationStandInLayout, JumpBufferHasBaseLibsX64Layout) {
  ExpectFigures("sizeof", {SIZE_OF(BASE_LIBRARY_JUMP_BUFFER, 256)});
  // Ten 8-byte registers fill 0 to 80, and MxCsr's slot ends at 88. The XMM area takes the next
  // 160 bytes, ten registers of 16, up to Ssp at 248, whose 8 bytes complete the 256. Since 88 is
  // not a multiple of 16, the area can't have a 16-byte aligned type: the compiler would move it
  // to 96.
  ExpectFigures("offsetof",
                {MEMBER_AT(BASE_LIBRARY_JUMP_BUFFER, Rbx, 0), MEMBER_AT(BASE_LIBRARY_JUMP_BUFFER, Rsp, 8),
                 MEMBER_AT(BASE_LIBRARY_JUMP_BUFFER, Rbp, 16), MEMBER_AT(BASE_LIBRARY_JUMP_BUFFER, Rdi, 24),
                 MEMBER_AT(BASE_LIBRARY_JUMP_BUFFER, Rsi, 32), MEMBER_AT(BASE_LIBRARY_JUMP_BUFFER, R12, 40),
                 MEMBER_AT(BASE_LIBRARY_JUMP_BUFFER, R13, 48), MEMBER_AT(BASE_LIBRARY_JUMP_BUFFER, R14, 56),
                 MEMBER_AT(BASE_LIBRARY_JUMP_BUFFER, R15, 64), MEMBER_AT(BASE_LIBRARY_JUMP_BUFFER, Rip, 72),
                 MEMBER_AT(BASE_LIBRARY_JUMP_BUFFER, MxCsr, 80), MEMBER_AT(BASE_LIBRARY_JUMP_BUFFER, XmmBuffer, 88),
                 MEMBER_AT(BASE_LIBRARY_JUMP_BUFFER, Ssp, 248)});
  ExpectFigures("alignment",
                {ALIGNMENT_OF(BASE_LIBRARY_JUMP_BUFFER, 8), VALUE_OF(BASE_LIBRARY_JUMP_BUFFER_ALIGNMENT, 8)});
  // The extra parentheses keep the commas between template arguments from splitting the macro's
  // argument. The operand of decltype isn't evaluated, so naming SetJump neither calls it nor
  // needs its definition.
  EXPECT_TRUE((std::is_same_v<decltype(&SetJump), UINTN(EFIAPI*)(BASE_LIBRARY_JUMP_BUFFER*)>));
  EXPECT_TRUE((std::is_same_v<decltype(&LongJump), VOID(EFIAPI*)(BASE_LIBRARY_JUMP_BUFFER*, UINTN)>));
}

TEST(ApplicationStandInLayout, ValuesAreThePublishedValues) {
  static const int kSevenInts[7] = {};
  // VALUE_OF widens to unsigned long long, so signedness shows: a list end declared as int -1
  // would arrive as 0xFFFFFFFFFFFFFFFF and not match. The status values are separate bits: an
  // enabled, healthy processor that is not the BSP has 0x2 | 0x4 = 0x6.
  ExpectFigures("processor", {VALUE_OF(END_OF_CPU_LIST, 0xFFFFFFFF), VALUE_OF(PROCESSOR_AS_BSP_BIT, 0x1),
                              VALUE_OF(PROCESSOR_ENABLED_BIT, 0x2), VALUE_OF(PROCESSOR_HEALTH_STATUS_BIT, 0x4)});
  ExpectFigures("limit",
                {VALUE_OF(MAX_UINT8, 0xFF), VALUE_OF(MAX_UINT32, 0xFFFFFFFF), VALUE_OF(MAX_UINTN, 0xFFFFFFFFFFFFFFFF),
                 VALUE_OF(EFI_PAGES_TO_SIZE(3), 0x3000), VALUE_OF(ARRAY_SIZE(kSevenInts), 7)});
  // The widening above hides the declared type, on which arithmetic depends: MAX_UINT32 + 1 wraps
  // to 0 as a UINT32 but gives 0x100000000 in 64 bits.
  EXPECT_TRUE((std::is_same_v<decltype(MAX_UINT8), UINT8>));
  EXPECT_TRUE((std::is_same_v<decltype(MAX_UINT32), UINT32>));
  EXPECT_TRUE((std::is_same_v<decltype(MAX_UINTN), UINTN>));
}

TEST(ApplicationStandInLayout, GuidsAreTheRegisteredValues) {
  const struct {
    const char* name;
    EFI_GUID guid;
    const char* expected;
  } guids[] = {
      {"EFI_MP_SERVICES_PROTOCOL_GUID", EFI_MP_SERVICES_PROTOCOL_GUID, "3FDDA605-A76E-4F46-AD29-12F4531B3D08"},
      {"EFI_SHELL_PARAMETERS_PROTOCOL_GUID", EFI_SHELL_PARAMETERS_PROTOCOL_GUID,
       "752F3136-4E16-4FDC-A22A-E5F46812F4CA"},
      {"EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL_GUID", EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL_GUID,
       "387477C2-69C7-11D2-8E39-00A0C969723B"},
  };
  for (const auto& row : guids) {
    SCOPED_TRACE(row.name);
    // Comparing text keeps memory order out of it: Data1 of the first row is stored as 05 A6 DD 3F
    // on X64 but printed as 3FDDA605. FormatGuid prints upper case, so a new expected string must
    // be upper case too.
    EXPECT_EQ(FormatGuid(row.guid), row.expected);
  }
}

TEST(ApplicationStandInLayout, TypesAreUpstreamsTypes) {
  // Typedef and struct tag must name one type, so that code using either can exchange pointers. A
  // tag the headers didn't define would declare a new, incomplete struct right here, and the check
  // would fail rather than not compile.
  EXPECT_TRUE((std::is_same_v<EFI_MP_SERVICES_PROTOCOL, struct _EFI_MP_SERVICES_PROTOCOL>));
  EXPECT_TRUE((std::is_same_v<EFI_SHELL_PARAMETERS_PROTOCOL, struct _EFI_SHELL_PARAMETERS_PROTOCOL>));
  EXPECT_TRUE((std::is_same_v<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, struct _EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL>));
  EXPECT_TRUE((std::is_same_v<SHELL_FILE_HANDLE, VOID*>));
  EXPECT_TRUE((std::is_same_v<decltype(EFI_PROCESSOR_INFORMATION::Location), EFI_CPU_PHYSICAL_LOCATION>));
  EXPECT_TRUE(
      (std::is_same_v<decltype(EFI_PROCESSOR_INFORMATION::ExtendedInformation), EXTENDED_PROCESSOR_INFORMATION>));
  // CHAR16 is two bytes wide, unlike the four-byte wchar_t of a Linux host, so these arguments
  // don't suit the host's wide-string functions.
  EXPECT_TRUE((std::is_same_v<decltype(EFI_SHELL_PARAMETERS_PROTOCOL::Argv), CHAR16**>));
  EXPECT_TRUE((std::is_same_v<decltype(EFI_SYSTEM_TABLE::ConOut), EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*>));
  EXPECT_TRUE((std::is_same_v<decltype(EFI_SYSTEM_TABLE::StdErr), EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*>));
}

TEST(ApplicationStandInLayout, ServicesHaveThePublishedSignatures) {
  using This = EFI_MP_SERVICES_PROTOCOL*;
  using GetNumberOfProcessors = EFI_STATUS(EFIAPI*)(This, UINTN*, UINTN*);
  using GetProcessorInfo = EFI_STATUS(EFIAPI*)(This, UINTN, EFI_PROCESSOR_INFORMATION*);
  using StartupAllAps = EFI_STATUS(EFIAPI*)(This, EFI_AP_PROCEDURE, BOOLEAN, EFI_EVENT, UINTN, VOID*, UINTN**);
  using StartupThisAp = EFI_STATUS(EFIAPI*)(This, EFI_AP_PROCEDURE, UINTN, EFI_EVENT, UINTN, VOID*, BOOLEAN*);
  using SwitchBsp = EFI_STATUS(EFIAPI*)(This, UINTN, BOOLEAN);
  using EnableDisableAp = EFI_STATUS(EFIAPI*)(This, UINTN, BOOLEAN, UINT32*);
  using WhoAmI = EFI_STATUS(EFIAPI*)(This, UINTN*);

  // The two startup aliases above take EFI_AP_PROCEDURE by its header name and would follow a
  // change to it, so this line is what pins its signature. With no return value, a procedure can
  // hand results back only through memory.
  EXPECT_TRUE((std::is_same_v<EFI_AP_PROCEDURE, VOID(EFIAPI*)(VOID*)>));
  EXPECT_TRUE((std::is_same_v<EFI_MP_SERVICES_GET_NUMBER_OF_PROCESSORS, GetNumberOfProcessors>));
  EXPECT_TRUE((std::is_same_v<EFI_MP_SERVICES_GET_PROCESSOR_INFO, GetProcessorInfo>));
  EXPECT_TRUE((std::is_same_v<EFI_MP_SERVICES_STARTUP_ALL_APS, StartupAllAps>));
  EXPECT_TRUE((std::is_same_v<EFI_MP_SERVICES_STARTUP_THIS_AP, StartupThisAp>));
  EXPECT_TRUE((std::is_same_v<EFI_MP_SERVICES_SWITCH_BSP, SwitchBsp>));
  EXPECT_TRUE((std::is_same_v<EFI_MP_SERVICES_ENABLEDISABLEAP, EnableDisableAp>));
  EXPECT_TRUE((std::is_same_v<EFI_MP_SERVICES_WHOAMI, WhoAmI>));
  EXPECT_TRUE((std::is_same_v<EFI_TEXT_STRING, EFI_STATUS(EFIAPI*)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, CHAR16*)>));
  EXPECT_TRUE((std::is_same_v<EFI_HANDLE_PROTOCOL, EFI_STATUS(EFIAPI*)(EFI_HANDLE, EFI_GUID*, VOID**)>));
  // The typedef check alone says nothing about the table; this ties the slot to it.
  EXPECT_TRUE((std::is_same_v<decltype(EFI_BOOT_SERVICES::HandleProtocol), EFI_HANDLE_PROTOCOL>));

  EXPECT_TRUE((std::is_same_v<decltype(&StrLen), UINTN(EFIAPI*)(const CHAR16*)>));
  EXPECT_TRUE((std::is_same_v<decltype(&StrCmp), INTN(EFIAPI*)(const CHAR16*, const CHAR16*)>));
  // The input string is const but the end pointer comes back through a plain CHAR16**, so the
  // caller's end variable must be CHAR16*, not const CHAR16*.
  EXPECT_TRUE(
      (std::is_same_v<decltype(&StrDecimalToUint64S), RETURN_STATUS(EFIAPI*)(const CHAR16*, CHAR16**, UINT64*)>));
  EXPECT_TRUE((std::is_same_v<decltype(&StrHexToUint64S), RETURN_STATUS(EFIAPI*)(const CHAR16*, CHAR16**, UINT64*)>));
  EXPECT_TRUE((std::is_same_v<decltype(&LShiftU64), UINT64(EFIAPI*)(UINT64, UINTN)>));
  // The ellipsis is part of the compared type. The compiler doesn't check the arguments behind it
  // against the parameter list, so they have to match the format string.
  EXPECT_TRUE((std::is_same_v<decltype(&Print), UINTN(EFIAPI*)(const CHAR16*, ...)>));
  EXPECT_TRUE((std::is_same_v<decltype(&ErrorPrint), UINTN(EFIAPI*)(const CHAR16*, ...)>));
  EXPECT_TRUE((std::is_same_v<decltype(&EfiGetSystemConfigurationTable), EFI_STATUS(EFIAPI*)(EFI_GUID*, VOID**)>));
}

}  // namespace
