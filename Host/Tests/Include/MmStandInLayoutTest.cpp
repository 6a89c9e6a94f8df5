// The stand-ins of the MM services the dispatcher module and the simulated
// platform share, held to the figures of the PI specification (and, for the
// communication region table, of MdeModulePkg's declaration) for X64: the
// SMI handler services, the MM CPU protocol and its save-state registers, the
// software SMI dispatch protocol, the MM communication protocol and its
// header, the communication region table, the UEFI memory descriptor, the I/O
// port and SMM memory checks; the MM services table and the MM base protocol
// of both module flavours. The SMM names are the MM types under another
// name, as upstream declares them.

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

// In the order a module sees them (see StandInLayoutTest.cpp).
// clang-format off
extern "C" {
#include <Uefi.h>
#include <PiSmm.h>
#include <Library/IoLib.h>
#include <Library/MmServicesTableLib.h>
#include <Library/SmmMemLib.h>
#include <Protocol/MmBase.h>
#include <Protocol/SmmBase2.h>
#include <Protocol/MmCommunication2.h>
#include <Protocol/MmCpu.h>
#include <Protocol/SmmCpu.h>
#include <Protocol/SmmReadyToLock.h>
#include <Protocol/SmmSwDispatch2.h>
#include <Guid/PiSmmCommunicationRegionTable.h>
}
// clang-format on

#include "LayoutFigures.h"

namespace {

using tessaloran::layout::ExpectFigures;
using tessaloran::layout::FormatGuid;

// Holds the MM and SMM declarations to written-out figures and to each other. Layout and constants
// go through ExpectFigures, which names each mismatch and continues; GUIDs are compared as text;
// function types and the MM/SMM aliases are compared with std::is_same_v. The two kinds of check
// complement each other: offsets show where a service pointer sits, and the type checks show what
// may be called through it. Nothing here calls a service or keeps state between tests, so a
// failure points at a declaration rather than at behaviour.
TEST(MmStandInLayout, StructuresHaveThePiSizesAndAlignments) {
  // The memory descriptor is a 4-byte type, 4 bytes of padding and four 8-byte fields, 40 in all.
  // The communication header is 16 + 8 plus one byte of Data, 25; without packing it would round
  // up to 32. The I/O record's last field ends at 20 and pads to 24 because IoData needs 8-byte
  // alignment.
  ExpectFigures("sizeof", {SIZE_OF(EFI_MEMORY_DESCRIPTOR, 40), SIZE_OF(EFI_MM_CPU_PROTOCOL, 16),
                           SIZE_OF(EFI_SMM_SW_REGISTER_CONTEXT, 8), SIZE_OF(EFI_SMM_SW_CONTEXT, 16),
                           SIZE_OF(EFI_SMM_SW_DISPATCH2_PROTOCOL, 24), SIZE_OF(EFI_MM_COMMUNICATE_HEADER, 25),
                           SIZE_OF(EFI_MM_COMMUNICATION2_PROTOCOL, 8),
                           SIZE_OF(EDKII_PI_SMM_COMMUNICATION_REGION_TABLE, 16), SIZE_OF(EFI_MM_IO_WIDTH, 4),
                           SIZE_OF(EFI_MM_SAVE_STATE_REGISTER, 4), SIZE_OF(EFI_MM_SAVE_STATE_IO_INFO, 24)});
  // The communication header is packed: its payload starts right after
  // MessageLength, and the header itself may sit at any address.
  ExpectFigures("alignof",
                {ALIGNMENT_OF(EFI_MEMORY_DESCRIPTOR, 8), ALIGNMENT_OF(EFI_SMM_SW_CONTEXT, 8),
                 ALIGNMENT_OF(EFI_MM_COMMUNICATE_HEADER, 1), ALIGNMENT_OF(EDKII_PI_SMM_COMMUNICATION_REGION_TABLE, 4)});
}

// The simulated platform hands out one table under both names, as
// upstream's cores do: every member sits where the SMM name's does.
TEST(MmStandInLayout, MmServicesTableIsTheSmmServicesTableWithTheMmNames) {
  // The last slot of the system table starts at 232 and takes 8 bytes, hence 240: a member added
  // at the end shows here even though every offset below still matches.
  ExpectFigures("sizeof", {SIZE_OF(EFI_MM_SYSTEM_TABLE, 240), SIZE_OF(EFI_MM_BASE_PROTOCOL, 16)});
  // MmIo is embedded, not pointed to: it spans 48 to 80, four 8-byte service pointers, before
  // MmAllocatePool. The 4 bytes after MmFirmwareRevision are padding. Dropping or adding one
  // pointer in the middle would shift every later slot by 8, and callers would then jump through
  // the wrong service.
  ExpectFigures("offsetof", {MEMBER_AT(EFI_MM_SYSTEM_TABLE, Hdr, 0),
                             MEMBER_AT(EFI_MM_SYSTEM_TABLE, MmFirmwareVendor, 24),
                             MEMBER_AT(EFI_MM_SYSTEM_TABLE, MmFirmwareRevision, 32),
                             MEMBER_AT(EFI_MM_SYSTEM_TABLE, MmInstallConfigurationTable, 40),
                             MEMBER_AT(EFI_MM_SYSTEM_TABLE, MmIo, 48),
                             MEMBER_AT(EFI_MM_SYSTEM_TABLE, MmAllocatePool, 80),
                             MEMBER_AT(EFI_MM_SYSTEM_TABLE, MmFreePool, 88),
                             MEMBER_AT(EFI_MM_SYSTEM_TABLE, MmAllocatePages, 96),
                             MEMBER_AT(EFI_MM_SYSTEM_TABLE, MmFreePages, 104),
                             MEMBER_AT(EFI_MM_SYSTEM_TABLE, MmStartupThisAp, 112),
                             MEMBER_AT(EFI_MM_SYSTEM_TABLE, CurrentlyExecutingCpu, 120),
                             MEMBER_AT(EFI_MM_SYSTEM_TABLE, NumberOfCpus, 128),
                             MEMBER_AT(EFI_MM_SYSTEM_TABLE, CpuSaveStateSize, 136),
                             MEMBER_AT(EFI_MM_SYSTEM_TABLE, CpuSaveState, 144),
                             MEMBER_AT(EFI_MM_SYSTEM_TABLE, NumberOfTableEntries, 152),
                             MEMBER_AT(EFI_MM_SYSTEM_TABLE, MmConfigurationTable, 160),
                             MEMBER_AT(EFI_MM_SYSTEM_TABLE, MmInstallProtocolInterface, 168),
                             MEMBER_AT(EFI_MM_SYSTEM_TABLE, MmUninstallProtocolInterface, 176),
                             MEMBER_AT(EFI_MM_SYSTEM_TABLE, MmHandleProtocol, 184),
                             MEMBER_AT(EFI_MM_SYSTEM_TABLE, MmRegisterProtocolNotify, 192),
                             MEMBER_AT(EFI_MM_SYSTEM_TABLE, MmLocateHandle, 200),
                             MEMBER_AT(EFI_MM_SYSTEM_TABLE, MmLocateProtocol, 208),
                             MEMBER_AT(EFI_MM_SYSTEM_TABLE, MmiManage, 216),
                             MEMBER_AT(EFI_MM_SYSTEM_TABLE, MmiHandlerRegister, 224),
                             MEMBER_AT(EFI_MM_SYSTEM_TABLE, MmiHandlerUnRegister, 232),
                             MEMBER_AT(EFI_MM_BASE_PROTOCOL, InMm, 0),
                             MEMBER_AT(EFI_MM_BASE_PROTOCOL, GetMmstLocation, 8)});
  // Equal offsets don't prove equal types, so the embedded I/O block and the main services are
  // compared by type as well. A table used under both names has to agree in both respects.
  EXPECT_TRUE((std::is_same_v<decltype(EFI_MM_SYSTEM_TABLE::MmIo), decltype(EFI_SMM_SYSTEM_TABLE2::SmmIo)>));
  EXPECT_TRUE((std::is_same_v<decltype(EFI_MM_SYSTEM_TABLE::MmLocateProtocol), EFI_LOCATE_PROTOCOL>));
  EXPECT_TRUE((std::is_same_v<decltype(EFI_MM_SYSTEM_TABLE::MmiManage), EFI_MM_INTERRUPT_MANAGE>));
  EXPECT_TRUE((std::is_same_v<decltype(EFI_MM_SYSTEM_TABLE::MmiHandlerRegister), EFI_MM_INTERRUPT_REGISTER>));
  EXPECT_TRUE((std::is_same_v<decltype(gMmst), EFI_MM_SYSTEM_TABLE*>));
  // X64 stores the low byte first, so the value lies in memory as 53 4D 53 54, which reads as the
  // four letters in order.
  EXPECT_EQ(MM_MMST_SIGNATURE, 0x54534D53u);             // "SMST"
  // The major version is in the high 16 bits and the minor in the low 16: 0x0001 is 1 and 0x0050
  // is 80.
  EXPECT_EQ(EFI_MM_SYSTEM_TABLE_REVISION, 0x00010050u);  // PI 1.80
  // Both sides come from the headers, so this proves that the two names share one GUID, not which
  // GUID it is. A lookup under either name therefore asks for the same protocol.
  EXPECT_EQ(FormatGuid(EFI_MM_BASE_PROTOCOL_GUID), FormatGuid(EFI_SMM_BASE2_PROTOCOL_GUID));
}

TEST(MmStandInLayout, StructuresPlaceTheirMembersAsPi) {
  // Data starts at 24 although sizeof the header is 25, so a message is measured from the offset:
  // 100 bytes of payload need 24 + 100 = 124, and adding sizeof would count one byte too many.
  // CommandPort and DataPort are single bytes at 8 and 9, followed by padding up to 16. In the I/O
  // record, IoWidth begins at 12 because the 2-byte IoPort leaves a gap before the 4-byte enum.
  ExpectFigures("offsetof", {MEMBER_AT(EFI_MEMORY_DESCRIPTOR, Type, 0),
                             MEMBER_AT(EFI_MEMORY_DESCRIPTOR, PhysicalStart, 8),
                             MEMBER_AT(EFI_MEMORY_DESCRIPTOR, VirtualStart, 16),
                             MEMBER_AT(EFI_MEMORY_DESCRIPTOR, NumberOfPages, 24),
                             MEMBER_AT(EFI_MEMORY_DESCRIPTOR, Attribute, 32),
                             MEMBER_AT(EFI_MM_CPU_PROTOCOL, ReadSaveState, 0),
                             MEMBER_AT(EFI_MM_CPU_PROTOCOL, WriteSaveState, 8),
                             MEMBER_AT(EFI_MM_SAVE_STATE_IO_INFO, IoData, 0),
                             MEMBER_AT(EFI_MM_SAVE_STATE_IO_INFO, IoPort, 8),
                             MEMBER_AT(EFI_MM_SAVE_STATE_IO_INFO, IoWidth, 12),
                             MEMBER_AT(EFI_MM_SAVE_STATE_IO_INFO, IoType, 16),
                             MEMBER_AT(EFI_SMM_SW_REGISTER_CONTEXT, SwSmiInputValue, 0),
                             MEMBER_AT(EFI_SMM_SW_CONTEXT, SwSmiCpuIndex, 0),
                             MEMBER_AT(EFI_SMM_SW_CONTEXT, CommandPort, 8),
                             MEMBER_AT(EFI_SMM_SW_CONTEXT, DataPort, 9),
                             MEMBER_AT(EFI_SMM_SW_DISPATCH2_PROTOCOL, Register, 0),
                             MEMBER_AT(EFI_SMM_SW_DISPATCH2_PROTOCOL, UnRegister, 8),
                             MEMBER_AT(EFI_SMM_SW_DISPATCH2_PROTOCOL, MaximumSwiValue, 16),
                             MEMBER_AT(EFI_MM_COMMUNICATE_HEADER, HeaderGuid, 0),
                             MEMBER_AT(EFI_MM_COMMUNICATE_HEADER, MessageLength, 16),
                             MEMBER_AT(EFI_MM_COMMUNICATE_HEADER, Data, 24),
                             MEMBER_AT(EFI_MM_COMMUNICATION2_PROTOCOL, Communicate, 0),
                             MEMBER_AT(EDKII_PI_SMM_COMMUNICATION_REGION_TABLE, Version, 0),
                             MEMBER_AT(EDKII_PI_SMM_COMMUNICATION_REGION_TABLE, NumberOfEntries, 4),
                             MEMBER_AT(EDKII_PI_SMM_COMMUNICATION_REGION_TABLE, DescriptorSize, 8),
                             MEMBER_AT(EDKII_PI_SMM_COMMUNICATION_REGION_TABLE, Reserved, 12)});
}

TEST(MmStandInLayout, ValuesAreThePiValues) {
  // The general registers are numbered in the order RAX, RBX, RCX, RDX, while the entries from 512
  // up describe the I/O access, the processor mode and the processor's identity. Each SMM name
  // must give the same number as its MM name, since one service receives both.
  ExpectFigures(
      "save-state register",
      {VALUE_OF(EFI_MM_SAVE_STATE_REGISTER_RAX, 38), VALUE_OF(EFI_MM_SAVE_STATE_REGISTER_RBX, 39),
       VALUE_OF(EFI_MM_SAVE_STATE_REGISTER_RCX, 40), VALUE_OF(EFI_MM_SAVE_STATE_REGISTER_RDX, 41),
       VALUE_OF(EFI_MM_SAVE_STATE_REGISTER_IO, 512), VALUE_OF(EFI_MM_SAVE_STATE_REGISTER_LMA, 513),
       VALUE_OF(EFI_MM_SAVE_STATE_REGISTER_PROCESSOR_ID, 514), VALUE_OF(EFI_SMM_SAVE_STATE_REGISTER_RAX, 38),
       VALUE_OF(EFI_SMM_SAVE_STATE_REGISTER_RBX, 39), VALUE_OF(EFI_SMM_SAVE_STATE_REGISTER_RCX, 40),
       VALUE_OF(EFI_SMM_SAVE_STATE_REGISTER_RDX, 41), VALUE_OF(EFI_SMM_SAVE_STATE_REGISTER_IO, 512),
       VALUE_OF(EFI_SMM_SAVE_STATE_REGISTER_LMA, 513), VALUE_OF(EFI_SMM_SAVE_STATE_REGISTER_PROCESSOR_ID, 514)});
  // Widths are codes, not byte counts: the size is 1 << code, so UINT32, code 2, means 4 bytes.
  // Types are separate bits starting at 1. A zeroed record therefore reads as an 8-bit access with
  // none of the listed types, which makes the type the field to test.
  ExpectFigures("save-state I/O record",
                {VALUE_OF(EFI_MM_SAVE_STATE_IO_WIDTH_UINT8, 0), VALUE_OF(EFI_MM_SAVE_STATE_IO_WIDTH_UINT16, 1),
                 VALUE_OF(EFI_MM_SAVE_STATE_IO_WIDTH_UINT32, 2), VALUE_OF(EFI_MM_SAVE_STATE_IO_WIDTH_UINT64, 3),
                 VALUE_OF(EFI_MM_SAVE_STATE_IO_TYPE_INPUT, 1), VALUE_OF(EFI_MM_SAVE_STATE_IO_TYPE_OUTPUT, 2),
                 VALUE_OF(EFI_MM_SAVE_STATE_IO_TYPE_STRING, 4), VALUE_OF(EFI_MM_SAVE_STATE_IO_TYPE_REP_PREFIX, 8),
                 VALUE_OF(EFI_SMM_SAVE_STATE_IO_TYPE_OUTPUT, 2), VALUE_OF(EFI_SMM_SAVE_STATE_IO_WIDTH_UINT8, 0)});
  // This is a different enum from the save-state widths, though the codes agree.
  ExpectFigures("I/O width", {VALUE_OF(MM_IO_UINT8, 0), VALUE_OF(MM_IO_UINT16, 1), VALUE_OF(MM_IO_UINT32, 2),
                              VALUE_OF(MM_IO_UINT64, 3), VALUE_OF(SMM_IO_UINT8, 0), VALUE_OF(SMM_IO_UINT16, 1),
                              VALUE_OF(SMM_IO_UINT32, 2), VALUE_OF(SMM_IO_UINT64, 3)});
  // The leading 0xA sets bits 63 and 61, the leading 0x2 only bit 61. Bit 63 marks an error and
  // bit 61 sets the PI codes apart from the plain UEFI ones.
  ExpectFigures("PI status", {VALUE_OF(EFI_INTERRUPT_PENDING, 0xA000000000000000),
                              VALUE_OF(EFI_WARN_INTERRUPT_SOURCE_PENDING, 0x2000000000000000),
                              VALUE_OF(EFI_WARN_INTERRUPT_SOURCE_QUIESCED, 0x2000000000000001)});
  ExpectFigures("constant", {VALUE_OF(EFI_PAGE_SIZE, 0x1000), VALUE_OF(EFI_PAGE_SHIFT, 12),
                             VALUE_OF(MAX_UINT64, 0xFFFFFFFFFFFFFFFF),
                             VALUE_OF(EDKII_PI_SMM_COMMUNICATION_REGION_TABLE_VERSION, 1)});

  // The PI statuses are RETURN_STATUS values: a warning, not an error, for
  // the two that tell the root handler's caller what became of the source.
  EXPECT_TRUE((std::is_same_v<decltype(EFI_WARN_INTERRUPT_SOURCE_QUIESCED), RETURN_STATUS>));
  // EFI_ERROR looks at the top bit, which is clear in 0x2000000000000001. A caller that tests only
  // EFI_ERROR takes both warnings for success, so telling pending from quiesced needs a comparison
  // with the value itself.
  EXPECT_FALSE(EFI_ERROR(EFI_WARN_INTERRUPT_SOURCE_QUIESCED));
  EXPECT_FALSE(EFI_ERROR(EFI_WARN_INTERRUPT_SOURCE_PENDING));
  EXPECT_TRUE(EFI_ERROR(EFI_INTERRUPT_PENDING));
}

TEST(MmStandInLayout, GuidsAreTheRegisteredValues) {
  // The CPU, software dispatch and ready-to-lock protocols appear under both names with the same
  // expected text, so that a module using one name finds what was installed under the other.
  // Changing one row of a pair means changing its partner.
  const struct {
    const char* name;
    EFI_GUID guid;
    const char* expected;
  } guids[] = {
      {"EFI_MM_CPU_PROTOCOL_GUID", EFI_MM_CPU_PROTOCOL_GUID, "EB346B97-975F-4A9F-8B22-F8E92BB3D569"},
      {"EFI_SMM_CPU_PROTOCOL_GUID", EFI_SMM_CPU_PROTOCOL_GUID, "EB346B97-975F-4A9F-8B22-F8E92BB3D569"},
      {"EFI_MM_SW_DISPATCH_PROTOCOL_GUID", EFI_MM_SW_DISPATCH_PROTOCOL_GUID, "18A3C6DC-5EEA-48C8-A1C1-B53389F98999"},
      {"EFI_SMM_SW_DISPATCH2_PROTOCOL_GUID", EFI_SMM_SW_DISPATCH2_PROTOCOL_GUID,
       "18A3C6DC-5EEA-48C8-A1C1-B53389F98999"},
      {"EFI_MM_COMMUNICATION2_PROTOCOL_GUID", EFI_MM_COMMUNICATION2_PROTOCOL_GUID,
       "378DAEDC-F06B-4446-8314-40AB933C87A3"},
      {"EDKII_PI_SMM_COMMUNICATION_REGION_TABLE_GUID", EDKII_PI_SMM_COMMUNICATION_REGION_TABLE_GUID,
       "4E28CA50-D582-44AC-A11F-E3D56526DB34"},
      {"EFI_MM_READY_TO_LOCK_PROTOCOL_GUID", EFI_MM_READY_TO_LOCK_PROTOCOL_GUID,
       "47B7FA8C-F4BD-4AF6-8200-333086F0D2C8"},
      {"EFI_SMM_READY_TO_LOCK_PROTOCOL_GUID", EFI_SMM_READY_TO_LOCK_PROTOCOL_GUID,
       "47B7FA8C-F4BD-4AF6-8200-333086F0D2C8"},
  };
  for (const auto& row : guids) {
    SCOPED_TRACE(row.name);
    // FormatGuid puts its last dash after the second byte of Data4: in the first row 8B22 comes
    // from the first two bytes and F8E92BB3D569 from the other six.
    EXPECT_EQ(FormatGuid(row.guid), row.expected);
  }
}

// Identical layout would not be enough here: two separate structs or enums of the same shape don't
// convert to each other in C++, and shared code would need casts. With true aliases, a handler or
// protocol pointer written for one flavour passes straight to the other.
TEST(MmStandInLayout, SmmNamesAreTheMmTypesAsUpstream) {
  EXPECT_TRUE((std::is_same_v<EFI_SMM_CPU_PROTOCOL, EFI_MM_CPU_PROTOCOL>));
  EXPECT_TRUE((std::is_same_v<EFI_MM_CPU_PROTOCOL, struct _EFI_MM_CPU_PROTOCOL>));
  EXPECT_TRUE((std::is_same_v<EFI_SMM_SAVE_STATE_REGISTER, EFI_MM_SAVE_STATE_REGISTER>));
  EXPECT_TRUE((std::is_same_v<EFI_SMM_READ_SAVE_STATE, EFI_MM_READ_SAVE_STATE>));
  EXPECT_TRUE((std::is_same_v<EFI_SMM_WRITE_SAVE_STATE, EFI_MM_WRITE_SAVE_STATE>));
  EXPECT_TRUE((std::is_same_v<EFI_SMM_IO_WIDTH, EFI_MM_IO_WIDTH>));
  // The trailing 2 belongs to the SMM name alone; both names stand for one handler type, which the
  // register services below also take.
  EXPECT_TRUE((std::is_same_v<EFI_SMM_HANDLER_ENTRY_POINT2, EFI_MM_HANDLER_ENTRY_POINT>));
  EXPECT_TRUE((std::is_same_v<EFI_SMM_INTERRUPT_MANAGE, EFI_MM_INTERRUPT_MANAGE>));
  EXPECT_TRUE((std::is_same_v<EFI_SMM_INTERRUPT_REGISTER, EFI_MM_INTERRUPT_REGISTER>));
  EXPECT_TRUE((std::is_same_v<EFI_SMM_INTERRUPT_UNREGISTER, EFI_MM_INTERRUPT_UNREGISTER>));
  EXPECT_TRUE((std::is_same_v<EFI_SMM_NOTIFY_FN, EFI_MM_NOTIFY_FN>));
  EXPECT_TRUE((std::is_same_v<EFI_SMM_REGISTER_PROTOCOL_NOTIFY, EFI_MM_REGISTER_PROTOCOL_NOTIFY>));
  EXPECT_TRUE((std::is_same_v<EFI_SMM_SAVE_STATE_IO_INFO, EFI_MM_SAVE_STATE_IO_INFO>));
  // These last two have no counterpart under the other name in this test, so they are compared
  // with their own struct tags.
  EXPECT_TRUE((std::is_same_v<EFI_SMM_SW_DISPATCH2_PROTOCOL, struct _EFI_SMM_SW_DISPATCH2_PROTOCOL>));
  EXPECT_TRUE((std::is_same_v<EFI_MM_COMMUNICATION2_PROTOCOL, struct _EFI_MM_COMMUNICATION2_PROTOCOL>));
}

// The aliases restate the signatures independently of the headers' function typedefs. HandlerEntry
// is used inside InterruptRegister and SwRegister, so a wrong handler type in the headers fails
// those checks as well as its own.
TEST(MmStandInLayout, ServicesHaveThePiSignatures) {
  using HandlerEntry = EFI_STATUS(EFIAPI*)(EFI_HANDLE, const VOID*, VOID*, UINTN*);
  using InterruptManage = EFI_STATUS(EFIAPI*)(const EFI_GUID*, const VOID*, VOID*, UINTN*);
  using InterruptRegister = EFI_STATUS(EFIAPI*)(HandlerEntry, const EFI_GUID*, EFI_HANDLE*);
  using InterruptUnregister = EFI_STATUS(EFIAPI*)(EFI_HANDLE);
  using CpuIo = EFI_STATUS(EFIAPI*)(const EFI_MM_CPU_IO_PROTOCOL*, EFI_MM_IO_WIDTH, UINT64, UINTN, VOID*);
  using ReadSaveState =
      EFI_STATUS(EFIAPI*)(const EFI_MM_CPU_PROTOCOL*, UINTN, EFI_MM_SAVE_STATE_REGISTER, UINTN, VOID*);
  using WriteSaveState =
      EFI_STATUS(EFIAPI*)(const EFI_MM_CPU_PROTOCOL*, UINTN, EFI_MM_SAVE_STATE_REGISTER, UINTN, const VOID*);
  using SwRegister = EFI_STATUS(EFIAPI*)(const EFI_SMM_SW_DISPATCH2_PROTOCOL*, HandlerEntry,
                                         EFI_SMM_SW_REGISTER_CONTEXT*, EFI_HANDLE*);
  using SwUnregister = EFI_STATUS(EFIAPI*)(const EFI_SMM_SW_DISPATCH2_PROTOCOL*, EFI_HANDLE);
  using Communicate = EFI_STATUS(EFIAPI*)(const EFI_MM_COMMUNICATION2_PROTOCOL*, VOID*, VOID*, UINTN*);

  EXPECT_TRUE((std::is_same_v<EFI_MM_HANDLER_ENTRY_POINT, HandlerEntry>));
  // Manage differs from a handler in its first parameter alone: it takes the GUID that selects
  // handlers, where a handler receives its own dispatch handle.
  EXPECT_TRUE((std::is_same_v<EFI_MM_INTERRUPT_MANAGE, InterruptManage>));
  EXPECT_TRUE((std::is_same_v<EFI_MM_INTERRUPT_REGISTER, InterruptRegister>));
  EXPECT_TRUE((std::is_same_v<EFI_MM_INTERRUPT_UNREGISTER, InterruptUnregister>));
  // The UINTN counts operations, not bytes: a count of 4 at MM_IO_UINT32 moves 16 bytes, so the
  // buffer has to be that large.
  EXPECT_TRUE((std::is_same_v<EFI_MM_CPU_IO, CpuIo>));
  // Two parameters are plain UINTN: the width comes before the register and the CPU index after
  // it. The compiler accepts them swapped, so callers must keep the order. The width is in bytes
  // here, 8 for a full RAX, unlike the codes of EFI_MM_IO_WIDTH.
  EXPECT_TRUE((std::is_same_v<EFI_MM_READ_SAVE_STATE, ReadSaveState>));
  EXPECT_TRUE((std::is_same_v<EFI_MM_WRITE_SAVE_STATE, WriteSaveState>));
  // The register context isn't const, so the dispatcher may write to it, and the caller can't pass
  // a constant one. The handle returned last is what SwUnregister takes.
  EXPECT_TRUE((std::is_same_v<EFI_SMM_SW_REGISTER2, SwRegister>));
  EXPECT_TRUE((std::is_same_v<EFI_SMM_SW_UNREGISTER2, SwUnregister>));
  // The physical and the virtual address of the buffer are both VOID*, in that order, so a swap
  // compiles silently.
  EXPECT_TRUE((std::is_same_v<EFI_MM_COMMUNICATE2, Communicate>));

  // From here the table's members are checked, not just the typedefs: the SMM table has to expose
  // the very MM types verified above.
  EXPECT_TRUE((std::is_same_v<decltype(EFI_SMM_SYSTEM_TABLE2::SmiManage), EFI_MM_INTERRUPT_MANAGE>));
  EXPECT_TRUE((std::is_same_v<decltype(EFI_SMM_SYSTEM_TABLE2::SmiHandlerRegister), EFI_MM_INTERRUPT_REGISTER>));
  EXPECT_TRUE((std::is_same_v<decltype(EFI_SMM_SYSTEM_TABLE2::SmiHandlerUnRegister), EFI_MM_INTERRUPT_UNREGISTER>));
  EXPECT_TRUE((std::is_same_v<decltype(EFI_MM_IO_ACCESS::Read), EFI_MM_CPU_IO>));
  using NotifyFn = EFI_STATUS(EFIAPI*)(const EFI_GUID*, VOID*, EFI_HANDLE);
  using RegisterProtocolNotify = EFI_STATUS(EFIAPI*)(const EFI_GUID*, NotifyFn, VOID**);
  EXPECT_TRUE((std::is_same_v<EFI_MM_NOTIFY_FN, NotifyFn>));
  // The expected type is built from the spelled-out NotifyFn, so this checks the callback inside
  // the table's service too. The VOID** receives the registration token.
  EXPECT_TRUE((std::is_same_v<decltype(EFI_SMM_SYSTEM_TABLE2::SmmRegisterProtocolNotify), RegisterProtocolNotify>));

  EXPECT_TRUE((std::is_same_v<decltype(&IoRead8), UINT8(EFIAPI*)(UINTN)>));
  EXPECT_TRUE((std::is_same_v<decltype(&IoWrite8), UINT8(EFIAPI*)(UINTN, UINT8)>));
  EXPECT_TRUE((std::is_same_v<decltype(&IoRead32), UINT32(EFIAPI*)(UINTN)>));
  EXPECT_TRUE((std::is_same_v<decltype(&IoWrite32), UINT32(EFIAPI*)(UINTN, UINT32)>));
  // Address and length are both 64-bit integers, so the compiler accepts them in either order; the
  // address goes first. A buffer pointer needs an explicit cast to get here.
  EXPECT_TRUE((std::is_same_v<decltype(&SmmIsBufferOutsideSmmValid), BOOLEAN(EFIAPI*)(EFI_PHYSICAL_ADDRESS, UINT64)>));
}

}  // namespace
