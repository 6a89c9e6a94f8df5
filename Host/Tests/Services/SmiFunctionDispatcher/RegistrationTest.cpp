// Register: what the dispatcher module accepts and refuses, and what a
// refused registration leaves behind.

#include "DispatcherBench.h"

namespace tessaloran::dispatcher_tests {
namespace {

constexpr size_t kTableSize = 32;
constexpr size_t kDriverFunctions = 5;

TEST(Registration, RefusesANullHandlerOrInterfaceWithInvalidParameter) {
  DispatcherBench bench;
  bench.Boot();
  SMI_FUNCTION_DISPATCH_PROTOCOL* dispatch = bench.Dispatch();

  EXPECT_EQ(Status{dispatch->Register(dispatch, kTestFunction, nullptr)}, Status{EFI_INVALID_PARAMETER});
  EXPECT_EQ(Status{dispatch->Register(nullptr, kTestFunction, TestHandlers::For(kTestFunction))},
            Status{EFI_INVALID_PARAMETER});

  // Neither refusal took the number.
  CpuRegisters answer = bench.Call(0, kTestFunction, 0, 0x5A5A);
  EXPECT_EQ(Status{answer.rbx}, Status{EFI_NOT_FOUND});
  EXPECT_EQ(bench.platform.RegisteredFunctions().size(), kDriverFunctions);
}

TEST(Registration, RefusesANumberAlreadyTakenAndKeepsTheFirstHandler) {
  DispatcherBench bench;
  bench.Boot();

  ASSERT_EQ(Status{bench.Register(kTestFunction, TestHandlers::For(kTestFunction))}, Status{EFI_SUCCESS});
  EXPECT_EQ(Status{bench.Register(kTestFunction, TestHandlers::For(kOtherTestFunction))}, Status{EFI_ALREADY_STARTED});
  // A number the driver holds is refused the same way.
  EXPECT_EQ(Status{bench.Register(kQueryLock, TestHandlers::For(kTestFunction))}, Status{EFI_ALREADY_STARTED});

  bench.Call(0, kTestFunction, 1, 0);
  CpuRegisters query = bench.Call(0, kQueryLock, 0, 0);
  ASSERT_EQ(TestHandlers::Calls().size(), 1u);
  EXPECT_EQ(TestHandlers::Calls()[0].function, kTestFunction);
  EXPECT_EQ(query.rax, kResultLocked);
}

TEST(Registration, RefusesWithOutOfResourcesOnceTheTableIsFull) {
  DispatcherBench bench;
  bench.Boot();

  for (UINTN function = 0x100; function < 0x100 + kTableSize - kDriverFunctions; ++function) {
    ASSERT_EQ(Status{bench.Register(function, TestHandlers::For(0))}, Status{EFI_SUCCESS}) << std::hex << function;
  }
  EXPECT_EQ(Status{bench.Register(kTestFunction, TestHandlers::For(kTestFunction))}, Status{EFI_OUT_OF_RESOURCES});
  // A number already held is still told so, full table or not.
  EXPECT_EQ(Status{bench.Register(kQueryLock, TestHandlers::For(kTestFunction))}, Status{EFI_ALREADY_STARTED});

  EXPECT_EQ(bench.platform.RegisteredFunctions().size(), kTableSize);
  EXPECT_EQ(Status{bench.Call(0, kTestFunction, 0, 0).rbx}, Status{EFI_NOT_FOUND});
  EXPECT_EQ(bench.Call(0, kQueryLock, 0, 0).rax, kResultLocked);
}

// Numbers whose low bits pick the same slot of the table's index, one of
// them in the last slot so that the search wraps to the first: each reaches
// its own handler, a number registered after them is told it is taken, and
// a number no one registered is not found however many share its slot.
TEST(Registration, NumbersThatShareASlotEachReachTheirOwnHandler) {
  constexpr UINTN kLastSlot = 0x7F;          // slot 63
  constexpr UINTN kWrapsToFirstSlot = 0xBF;  // slot 63, taken: slot 0
  constexpr UINTN kBesideTheDriver = 0x105;  // slot 5, 0x85's: slot 6
  DispatcherBench bench;
  bench.Boot();
  ASSERT_EQ(Status{bench.Register(kLastSlot, TestHandlers::For(kTestFunction))}, Status{EFI_SUCCESS});
  ASSERT_EQ(Status{bench.Register(kWrapsToFirstSlot, TestHandlers::For(kOtherTestFunction))}, Status{EFI_SUCCESS});
  ASSERT_EQ(Status{bench.Register(kBesideTheDriver, TestHandlers::For(0))}, Status{EFI_SUCCESS});

  EXPECT_EQ(Status{bench.Register(kWrapsToFirstSlot, TestHandlers::For(0))}, Status{EFI_ALREADY_STARTED});
  const struct {
    UINTN function;
    UINTN handler;  // the handler's own number; 0 for the shared one
  } kServed[] = {{kLastSlot, kTestFunction}, {kWrapsToFirstSlot, kOtherTestFunction}, {kBesideTheDriver, 0}};
  for (const auto& served : kServed) {
    SCOPED_TRACE(served.function);
    TestHandlers::Reset();
    EXPECT_EQ(Status{bench.Call(0, served.function, 7, 0).rbx}, Status{EFI_SUCCESS});
    ASSERT_EQ(TestHandlers::Calls().size(), 1u);
    EXPECT_EQ(TestHandlers::Calls()[0].function, served.handler);
    EXPECT_EQ(TestHandlers::Calls()[0].parameters.Argument, 7u);
  }
  EXPECT_EQ(bench.Call(0, kQueryLock, 0, 0).rax, kResultLocked);
  // Slots 63, 0 then free 1; slots 5 to 8 then free 9.
  for (UINTN unregistered : {UINTN{0xFF}, UINTN{0x145}}) {
    SCOPED_TRACE(unregistered);
    CpuRegisters answer = bench.Call(0, unregistered, 0, 0x5A5A);
    EXPECT_EQ(Status{answer.rbx}, Status{EFI_NOT_FOUND});
    EXPECT_EQ(answer.rax, 0x5A5Au);
  }
  EXPECT_EQ(bench.platform.RegisteredFunctions(),
            (std::vector<UINTN>{0x85, 0x87, 0x88, 0x8D, 0x8E, kLastSlot, kWrapsToFirstSlot, kBesideTheDriver}));
}

// SMM ready-to-lock closes the table, as SmmLockBox closes its save
// service: what registered before keeps serving, nothing registers after.
TEST(Registration, ClosesAtSmmReadyToLock) {
  DispatcherBench bench;
  bench.Boot();
  ASSERT_EQ(Status{bench.Register(kTestFunction, TestHandlers::For(kTestFunction))}, Status{EFI_SUCCESS});

  bench.platform.SignalSmmReadyToLock();

  EXPECT_EQ(Status{bench.Register(kOtherTestFunction, TestHandlers::For(kOtherTestFunction))},
            Status{EFI_ACCESS_DENIED});
  EXPECT_EQ(bench.Reported("SMM is locked").size(), 1u);
  EXPECT_EQ(Status{bench.Call(0, kTestFunction, 0, 0).rbx}, Status{EFI_SUCCESS});
  EXPECT_EQ(Status{bench.Call(0, kOtherTestFunction, 0, 0).rbx}, Status{EFI_NOT_FOUND});
  EXPECT_EQ(bench.platform.RegisteredFunctions().size(), kDriverFunctions + 1);
}

// The platform signals it at the end of every boot, as upstream's SMM core
// does when DXE locks SMM; the driver registered before.
TEST(Registration, EveryBootOfThePlatformEndsClosed) {
  SimulatedPlatform platform;
  platform.SetSecurityStatus(std::vector<uint8_t>{1});
  platform.SetRecord(std::vector<uint8_t>{0, 0, 0, 0, 0, 1});
  ASSERT_EQ(Status{platform.Boot().status}, Status{EFI_SUCCESS});
  EFI_GUID guid = kSmiFunctionDispatchProtocolGuid;
  void* interface = nullptr;
  ASSERT_EQ(Status{platform.Core().Smst()->SmmLocateProtocol(&guid, nullptr, &interface)}, Status{EFI_SUCCESS});
  auto* dispatch = static_cast<SMI_FUNCTION_DISPATCH_PROTOCOL*>(interface);

  EXPECT_EQ(Status{dispatch->Register(dispatch, kTestFunction, TestHandlers::For(kTestFunction))},
            Status{EFI_ACCESS_DENIED});
  EXPECT_EQ(platform.RegisteredFunctions(), (std::vector<UINTN>{0x85, 0x87, 0x88, 0x8D, 0x8E}));
}

TEST(Registration, RefusalsAreReported) {
  DispatcherBench bench;
  bench.Boot();
  SMI_FUNCTION_DISPATCH_PROTOCOL* dispatch = bench.Dispatch();

  dispatch->Register(dispatch, kTestFunction, nullptr);
  dispatch->Register(dispatch, kQueryLock, TestHandlers::For(kTestFunction));

  EXPECT_EQ(bench.platform.DispatcherDebugLog(),
            (std::vector<std::string>{
                "ERROR: SmiFunctionDispatcher: registration of function 0x42 refused: no handler",
                "ERROR: SmiFunctionDispatcher: registration of function 0x88 refused: already registered"}));
}

TEST(Registration, EveryBootStartsWithAnEmptyTable) {
  DispatcherBench bench;
  bench.Boot();
  ASSERT_EQ(Status{bench.Register(kTestFunction, TestHandlers::For(kTestFunction))}, Status{EFI_SUCCESS});

  bench.Boot();

  EXPECT_EQ(bench.platform.RegisteredFunctions(), (std::vector<UINTN>{0x85, 0x87, 0x88, 0x8D, 0x8E}));
  EXPECT_EQ(Status{bench.Call(0, kTestFunction, 0, 0).rbx}, Status{EFI_NOT_FOUND});
}

}  // namespace
}  // namespace tessaloran::dispatcher_tests
