/*
 * Overwrites the slots of both services tables with functions that each have their table and slot
 * number built in, turn these into a name and hand it to the report. Arming stores the report
 * first and then fills each table in two passes, an untyped trap for every slot and then typed
 * ones over some of them. Both kinds end in Fire, where the slot number is the index into the name
 * arrays.
 */
#include "CalloutTraps.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <utility>

namespace tessaloran {
namespace {

// The traps carry no context: the report goes where the last arming said.
CalloutReport gReport = nullptr;

// The slots of the two tables, in the order Uefi.h lays them out after the
// header, with the names the traps report.
constexpr const char* kBootServiceNames[] = {
    "RaiseTPL",
    "RestoreTPL",
    "AllocatePages",
    "FreePages",
    "GetMemoryMap",
    "AllocatePool",
    "FreePool",
    "CreateEvent",
    "SetTimer",
    "WaitForEvent",
    "SignalEvent",
    "CloseEvent",
    "CheckEvent",
    "InstallProtocolInterface",
    "ReinstallProtocolInterface",
    "UninstallProtocolInterface",
    "HandleProtocol",
    "Reserved",
    "RegisterProtocolNotify",
    "LocateHandle",
    "LocateDevicePath",
    "InstallConfigurationTable",
    "LoadImage",
    "StartImage",
    "Exit",
    "UnloadImage",
    "ExitBootServices",
    "GetNextMonotonicCount",
    "Stall",
    "SetWatchdogTimer",
    "ConnectController",
    "DisconnectController",
    "OpenProtocol",
    "CloseProtocol",
    "OpenProtocolInformation",
    "ProtocolsPerHandle",
    "LocateHandleBuffer",
    "LocateProtocol",
    "InstallMultipleProtocolInterfaces",
    "UninstallMultipleProtocolInterfaces",
    "CalculateCrc32",
    "CopyMem",
    "SetMem",
    "CreateEventEx",
};
constexpr const char* kRuntimeServiceNames[] = {
    "GetTime",
    "SetTime",
    "GetWakeupTime",
    "SetWakeupTime",
    "SetVirtualAddressMap",
    "ConvertPointer",
    "GetVariable",
    "GetNextVariableName",
    "SetVariable",
    "GetNextHighMonotonicCount",
    "ResetSystem",
    "UpdateCapsule",
    "QueryCapsuleCapabilities",
    "QueryVariableInfo",
};

// Every member after the header is one pointer-sized slot.
template <typename Table>
constexpr size_t kSlotCount = (sizeof(Table) - sizeof(EFI_TABLE_HEADER)) / sizeof(void*);

// These two checks catch a missing or extra name, but not two names that are swapped: the order
// has to be kept by hand, or a trap reports the wrong service.
static_assert(std::size(kBootServiceNames) == kSlotCount<EFI_BOOT_SERVICES>, "a name for every boot services slot");
static_assert(std::size(kRuntimeServiceNames) == kSlotCount<EFI_RUNTIME_SERVICES>,
              "a name for every runtime services slot");
// kSlotCount rounds down, so these two checks catch a table that is not a whole number of
// pointers: 20 bytes after the header would count as 2 slots of 8 bytes, which is only 16.
static_assert(sizeof(EFI_BOOT_SERVICES) == sizeof(EFI_TABLE_HEADER) + kSlotCount<EFI_BOOT_SERVICES> * sizeof(void*),
              "the boot services table is the header and its slots");
static_assert(sizeof(EFI_RUNTIME_SERVICES) ==
                  sizeof(EFI_TABLE_HEADER) + kSlotCount<EFI_RUNTIME_SERVICES> * sizeof(void*),
              "the runtime services table is the header and its slots");

// Turns a member's offset into its index in the name array. With a 24-byte header and 8-byte
// pointers, AllocatePool at offset 64 is slot (64 - 24) / 8 = 5.
constexpr size_t SlotAt(size_t offset) { return (offset - sizeof(EFI_TABLE_HEADER)) / sizeof(void*); }

enum class ServicesTable { kBoot, kRuntime };

std::string ServiceName(ServicesTable table, size_t slot) {
  return table == ServicesTable::kBoot ? std::string("gBS->") + kBootServiceNames[slot]
                                       : std::string("gRT->") + kRuntimeServiceNames[slot];
}

// One untyped function per slot, and for the slots that carry a
// type a function of exactly that type, so that a call through the table is
// well-formed and sanitizers see no type mismatch.
struct CalloutTrap {
  static EFI_STATUS Fire(ServicesTable table, size_t slot) {
    // Needs a report to be set, which ArmCalloutTraps does before it touches a table. If the
    // report returns, the caller goes on with the error status.
    gReport(ServiceName(table, slot));
    return EFI_UNSUPPORTED;
  }

  // A trap gets no context from its caller, so table and slot are template arguments: each pair
  // makes a function of its own.
  template <ServicesTable kTable, size_t kSlot>
  static EFI_STATUS EFIAPI Untyped() {
    return Fire(kTable, kSlot);
  }

  template <ServicesTable kTable, typename Table, size_t... kSlots>
  static void FillUntyped(Table& table, std::index_sequence<kSlots...>) {
    // Expands to one address per slot in slot order, so traps[5] is the function for slot 5.
    void* const traps[] = {reinterpret_cast<void*>(&Untyped<kTable, kSlots>)...};
    static_assert(sizeof traps == sizeof(Table) - sizeof(EFI_TABLE_HEADER), "one trap per slot");
    // Copied as bytes from just past the header, which keeps its contents.
    std::memcpy(reinterpret_cast<uint8_t*>(&table) + sizeof(EFI_TABLE_HEADER), traps, sizeof traps);
  }

  // The typed traps ignore their arguments and write nothing through them, so a caller's output
  // variables keep what they held.
  static EFI_STATUS EFIAPI AllocatePool(EFI_MEMORY_TYPE, UINTN, VOID**) {
    return Fire(ServicesTable::kBoot, SlotAt(offsetof(EFI_BOOT_SERVICES, AllocatePool)));
  }
  static EFI_STATUS EFIAPI FreePool(VOID*) {
    return Fire(ServicesTable::kBoot, SlotAt(offsetof(EFI_BOOT_SERVICES, FreePool)));
  }
  static EFI_STATUS EFIAPI LocateProtocol(EFI_GUID*, VOID*, VOID**) {
    return Fire(ServicesTable::kBoot, SlotAt(offsetof(EFI_BOOT_SERVICES, LocateProtocol)));
  }
  static EFI_STATUS EFIAPI GetVariable(CHAR16*, EFI_GUID*, UINT32*, UINTN*, VOID*) {
    return Fire(ServicesTable::kRuntime, SlotAt(offsetof(EFI_RUNTIME_SERVICES, GetVariable)));
  }
  static EFI_STATUS EFIAPI GetNextVariableName(UINTN*, CHAR16*, EFI_GUID*) {
    return Fire(ServicesTable::kRuntime, SlotAt(offsetof(EFI_RUNTIME_SERVICES, GetNextVariableName)));
  }
  static EFI_STATUS EFIAPI SetVariable(CHAR16*, EFI_GUID*, UINT32, UINTN, VOID*) {
    return Fire(ServicesTable::kRuntime, SlotAt(offsetof(EFI_RUNTIME_SERVICES, SetVariable)));
  }
  static EFI_STATUS EFIAPI QueryVariableInfo(UINT32, UINT64*, UINT64*, UINT64*) {
    return Fire(ServicesTable::kRuntime, SlotAt(offsetof(EFI_RUNTIME_SERVICES, QueryVariableInfo)));
  }

  static void Arm(EFI_BOOT_SERVICES& boot, EFI_RUNTIME_SERVICES& runtime) {
    // The untyped fill has to come before the typed assignments, since it writes every slot and
    // would replace them.
    FillUntyped<ServicesTable::kBoot>(boot, std::make_index_sequence<kSlotCount<EFI_BOOT_SERVICES>>());
    boot.AllocatePool = &AllocatePool;
    boot.FreePool = &FreePool;
    boot.LocateProtocol = &LocateProtocol;

    FillUntyped<ServicesTable::kRuntime>(runtime, std::make_index_sequence<kSlotCount<EFI_RUNTIME_SERVICES>>());
    runtime.GetVariable = &GetVariable;
    runtime.GetNextVariableName = &GetNextVariableName;
    runtime.SetVariable = &SetVariable;
    runtime.QueryVariableInfo = &QueryVariableInfo;
  }
};

}  // namespace

void ArmCalloutTraps(EFI_BOOT_SERVICES& boot, EFI_RUNTIME_SERVICES& runtime, CalloutReport report) {
  // Set first, so that no trap is in a table without a report. There is one gReport, so tables
  // armed earlier report to the new function too.
  gReport = report;
  CalloutTrap::Arm(boot, runtime);
}

}  // namespace tessaloran
