// The dispatcher never runs two handlers at once: a handler that reaches the
// dispatcher again, through SmiManage as SMM code may, is refused.

#include "DispatcherBench.h"

namespace tessaloran::dispatcher_tests {
namespace {

TEST(Reentry, AHandlerThatCallsTheDispatcherAgainIsRefusedWithAlreadyStarted) {
  DispatcherBench bench;
  bench.Boot();
  ASSERT_EQ(Status{bench.Register(kTestFunction, TestHandlers::For(kTestFunction))}, Status{EFI_SUCCESS});
  EFI_SMM_SYSTEM_TABLE2* smst = bench.platform.Core().Smst();
  SMI_FUNCTION_COMMUNICATE inner{};
  TestHandlers::SetBody(kTestFunction, [smst, &inner](SMI_FUNCTION_PARAMETERS& block) {
    inner.FunctionNumber = kQueryLock;
    inner.Parameters.Result = 0x99;
    EFI_GUID guid = kSmiFunctionCommunicationGuid;
    UINTN size = sizeof inner;
    smst->SmiManage(&guid, nullptr, &inner, &size);
    block.Result = 1;
    return EFI_SUCCESS;
  });
  VariableTraffic traffic = bench.platform.Store().Traffic();

  CpuRegisters outer = bench.Call(0, kTestFunction, 0, 0);

  EXPECT_EQ(Status{outer.rbx}, Status{EFI_SUCCESS});
  EXPECT_EQ(outer.rax, 1u);
  EXPECT_EQ(Status{inner.ReturnStatus}, Status{EFI_ALREADY_STARTED});
  EXPECT_EQ(inner.Parameters.Result, 0x99u);
  // 0x88 never ran: it would have read the record.
  EXPECT_EQ(bench.platform.Store().Traffic() - traffic, (VariableTraffic{0, 0}));

  // Once the handler has returned, calls are served again.
  EXPECT_EQ(bench.Call(0, kQueryLock, 0, 0).rax, kResultLocked);
}

}  // namespace
}  // namespace tessaloran::dispatcher_tests
