// Once its entry point has returned, the driver runs only inside SMIs, where
// the boot services are gone and the runtime services belong to the OS: a
// call through gBS, gRT or gST is a callout from SMM. The platform traps
// every slot of both tables after the load; these tests show that each trap
// fires and names its service, and that the driver's whole service lifecycle
// fires none.
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "SimulatedPlatform.h"

namespace tessaloran {
namespace {

using UntypedService = EFI_STATUS(EFIAPI*)();

constexpr size_t kHeaderSize = sizeof(EFI_TABLE_HEADER);

// The slots of a services table, as the driver would reach them.
template <typename Table>
std::vector<void*> Slots(const Table& table) {
  const auto* slots = reinterpret_cast<void* const*>(reinterpret_cast<const uint8_t*>(&table) + kHeaderSize);
  return std::vector<void*>(slots, slots + (sizeof(Table) - kHeaderSize) / sizeof(void*));
}

class SmmCalloutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_.SetSecurityStatus(std::vector<uint8_t>{1});
    platform_.SetRecord(std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  }

  // The tables as the driver sees them: through the image's own gBS, and
  // through its gST for the runtime services (the driver links no
  // UefiRuntimeServicesTableLib, so its image has no gRT).
  EFI_BOOT_SERVICES& DriverBootServices() { return *platform_.Image().Global<EFI_BOOT_SERVICES*>("gBS"); }
  EFI_RUNTIME_SERVICES& DriverRuntimeServices() {
    return *platform_.Image().Global<EFI_SYSTEM_TABLE*>("gST")->RuntimeServices;
  }

  SimulatedPlatform platform_;
};

TEST_F(SmmCalloutTest, TypedCallThroughDriverTablesIsTrappedAndNamed) {
  ASSERT_EQ(platform_.Boot().status, EFI_SUCCESS);
  platform_.Core().SetCalloutAction(CalloutAction::kRecord);

  VOID* interface = nullptr;
  EFI_GUID guid = kSmmVariableProtocolGuid;
  EXPECT_EQ(DriverBootServices().LocateProtocol(&guid, nullptr, &interface), EFI_UNSUPPORTED);
  EXPECT_EQ(interface, nullptr);
  EXPECT_EQ(DriverBootServices().FreePool(nullptr), EFI_UNSUPPORTED);
  UINTN size = 0;
  EXPECT_EQ(DriverRuntimeServices().GetVariable(nullptr, &guid, nullptr, &size, nullptr), EFI_UNSUPPORTED);
  EXPECT_EQ(DriverRuntimeServices().SetVariable(nullptr, &guid, 0, 0, nullptr), EFI_UNSUPPORTED);

  EXPECT_EQ(platform_.Core().Callouts(),
            (std::vector<std::string>{"gBS->LocateProtocol", "gBS->FreePool", "gRT->GetVariable", "gRT->SetVariable"}));
}

constexpr size_t SlotAt(size_t offset) { return (offset - kHeaderSize) / sizeof(void*); }

// Calls one slot the way a driver would: a typed slot through its own type,
// an untyped one as a function of no arguments.
EFI_STATUS CallSlot(EFI_BOOT_SERVICES& table, size_t slot) {
  if (slot == SlotAt(offsetof(EFI_BOOT_SERVICES, AllocatePool))) return table.AllocatePool(EfiLoaderData, 0, nullptr);
  if (slot == SlotAt(offsetof(EFI_BOOT_SERVICES, FreePool))) return table.FreePool(nullptr);
  if (slot == SlotAt(offsetof(EFI_BOOT_SERVICES, LocateProtocol)))
    return table.LocateProtocol(nullptr, nullptr, nullptr);
  return reinterpret_cast<UntypedService>(Slots(table)[slot])();
}

EFI_STATUS CallSlot(EFI_RUNTIME_SERVICES& table, size_t slot) {
  if (slot == SlotAt(offsetof(EFI_RUNTIME_SERVICES, GetVariable))) {
    return table.GetVariable(nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  if (slot == SlotAt(offsetof(EFI_RUNTIME_SERVICES, GetNextVariableName))) {
    return table.GetNextVariableName(nullptr, nullptr, nullptr);
  }
  if (slot == SlotAt(offsetof(EFI_RUNTIME_SERVICES, SetVariable))) {
    return table.SetVariable(nullptr, nullptr, 0, 0, nullptr);
  }
  if (slot == SlotAt(offsetof(EFI_RUNTIME_SERVICES, QueryVariableInfo))) {
    return table.QueryVariableInfo(0, nullptr, nullptr, nullptr);
  }
  return reinterpret_cast<UntypedService>(Slots(table)[slot])();
}

// Every slot of both tables, typed or not, holds a trap, and each names a
// service of its own.
template <typename Table>
void ExpectEverySlotTrapped(SmmCore& core, Table& table, const std::string& prefix, std::set<std::string>& names) {
  std::vector<void*> slots = Slots(table);
  for (size_t slot = 0; slot < slots.size(); ++slot) {
    SCOPED_TRACE(prefix + " slot " + std::to_string(slot));
    ASSERT_NE(slots[slot], nullptr);
    size_t before = core.Callouts().size();
    EXPECT_EQ(CallSlot(table, slot), EFI_UNSUPPORTED);
    ASSERT_EQ(core.Callouts().size(), before + 1);
    const std::string& name = core.Callouts().back();
    EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
    EXPECT_TRUE(names.insert(name).second) << name << " reported by two slots";
  }
}

TEST_F(SmmCalloutTest, EverySlotOfBothTablesIsTrapped) {
  ASSERT_EQ(platform_.Boot().status, EFI_SUCCESS);
  platform_.Core().SetCalloutAction(CalloutAction::kRecord);

  std::set<std::string> names;
  ExpectEverySlotTrapped(platform_.Core(), DriverBootServices(), "gBS->", names);
  ExpectEverySlotTrapped(platform_.Core(), DriverRuntimeServices(), "gRT->", names);
  EXPECT_EQ(names.size(), Slots(EFI_BOOT_SERVICES{}).size() + Slots(EFI_RUNTIME_SERVICES{}).size());
  EXPECT_EQ(names.count("gBS->ExitBootServices"), 1u);
  EXPECT_EQ(names.count("gBS->AllocatePool"), 1u);
  EXPECT_EQ(names.count("gRT->ResetSystem"), 1u);
  EXPECT_EQ(names.count("gRT->GetNextVariableName"), 1u);
}

TEST_F(SmmCalloutTest, SystemTableLeadsToTheSameTraps) {
  ASSERT_EQ(platform_.Boot().status, EFI_SUCCESS);
  platform_.Core().SetCalloutAction(CalloutAction::kRecord);
  EFI_SYSTEM_TABLE* systemTable = platform_.Image().Global<EFI_SYSTEM_TABLE*>("gST");

  EXPECT_EQ(systemTable->BootServices->FreePool(nullptr), EFI_UNSUPPORTED);
  EXPECT_EQ(systemTable->RuntimeServices->QueryVariableInfo(0, nullptr, nullptr, nullptr), EFI_UNSUPPORTED);
  EXPECT_EQ(platform_.Core().Callouts(), (std::vector<std::string>{"gBS->FreePool", "gRT->QueryVariableInfo"}));
}

// By default a callout ends the run with the service's name, so that any
// test, the simulator or the fuzzer stops at the first one.
TEST_F(SmmCalloutTest, CalloutStopsTheRunByDefault) {
  ASSERT_EQ(platform_.Boot().status, EFI_SUCCESS);
  EXPECT_DEATH(DriverRuntimeServices().SetVariable(nullptr, nullptr, 0, 0, nullptr),
               "SMM callout: the driver called gRT->SetVariable");
}

// The library constructors need the real LocateProtocol at every load; a
// boot after a trapped run gets it, and starts with no callouts recorded.
TEST_F(SmmCalloutTest, NextBootRestoresTheRealTables) {
  ASSERT_EQ(platform_.Boot().status, EFI_SUCCESS);
  platform_.Core().SetCalloutAction(CalloutAction::kRecord);
  DriverBootServices().FreePool(nullptr);
  ASSERT_EQ(platform_.Core().Callouts().size(), 1u);

  BootReport second = platform_.Boot();
  EXPECT_EQ(second.status, EFI_SUCCESS);
  EXPECT_EQ(second.registered, (std::vector<UINTN>{0x85, 0x87, 0x88, 0x8D, 0x8E}));
  EXPECT_TRUE(platform_.Core().Callouts().empty());
  EXPECT_TRUE(platform_.Core().CalloutTrapsArmed());
}

// On a platform that maps the SMM MemoryAllocationLib, a failed entry frees
// the library's SMRAM map copy through gBS->FreePool when the map points
// outside SMRAM; that is still the load, not a callout.
TEST(SmmCalloutWithMemoryAllocationLib, BootServicesDuringFailedEntryAreNotCallouts) {
  SimulatedPlatform platform(DriverModule(DriverLibraries::kWithSmmMemoryAllocationLib));
  platform.SetRecord(std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  platform.Core().SetSmramMapMisreported(true);
  platform.Core().SetCalloutAction(CalloutAction::kRecord);

  EXPECT_EQ(platform.Boot().status, EFI_UNSUPPORTED);
  EXPECT_EQ(platform.Core().Pool().bootFrees, 1u);
  EXPECT_TRUE(platform.Core().Callouts().empty());
}

struct Call {
  UINTN function;
  UINT32 argument;
};

// Every service on every path the driver has at run time: disabled, lock
// set, refused, released, flag moved both ways, and the store failing.
TEST_F(SmmCalloutTest, WholeServiceLifecycleMakesNoCallout) {
  platform_.Core().SetCalloutAction(CalloutAction::kRecord);
  const std::vector<Call> lifecycle = {{0x88, 0},          {0x85, 0xCAFEF00D}, {0x85, 1}, {0x88, 0},
                                       {0x87, 0x12345678}, {0x87, 0xCAFEF00D}, {0x87, 0}, {0x8D, 0},
                                       {0x8D, 0},          {0x8E, 0},          {0x8E, 0}};

  for (uint8_t securityStatus : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(securityStatus == 1 ? "service enabled" : "service disabled");
    platform_.SetSecurityStatus(std::vector<uint8_t>{securityStatus});
    ASSERT_EQ(platform_.Boot().status, EFI_SUCCESS);
    for (const Call& call : lifecycle) ASSERT_TRUE(platform_.Smi(call.function, call.argument).registered);
    EXPECT_TRUE(platform_.Core().Callouts().empty());
  }

  // The store failing every call, then the record gone.
  platform_.Store().FailNext(VariableOperation::kGet, 1000, 0);
  for (const Call& call : lifecycle) ASSERT_TRUE(platform_.Smi(call.function, call.argument).registered);
  platform_.Store().ClearFaults();
  platform_.SetRecord(std::nullopt);
  for (const Call& call : lifecycle) ASSERT_TRUE(platform_.Smi(call.function, call.argument).registered);
  EXPECT_TRUE(platform_.Core().Callouts().empty());
}

}  // namespace
}  // namespace tessaloran
