// Calls raised by the register convention: which CPU is served, what each
// register holds afterwards, and the calls the dispatcher refuses or leaves
// alone.

#include "DispatcherBench.h"

namespace tessaloran::dispatcher_tests {
namespace {

// What RCX and RDX held before the SMI, for the check that they are kept.
struct Expected {
  UINT64 rax;
  EFI_STATUS rbx;
};

void ExpectAnswer(const CpuRegisters& before, const CpuRegisters& after, Expected expected) {
  EXPECT_EQ(after.rax, expected.rax);
  EXPECT_EQ(Status{after.rbx}, Status{expected.rbx});
  EXPECT_EQ(after.rcx, before.rcx);
  EXPECT_EQ(after.rdx, before.rdx);
}

TEST(RegisterConvention, AnUnregisteredNumberAnswersNotFoundWithTheIncomingResult) {
  DispatcherBench bench;
  bench.Boot();
  for (UINTN function : {UINTN{0}, UINTN{0x86}, UINTN{0xFF}, UINTN{0x100000088}, ~UINTN{0}}) {
    SCOPED_TRACE(function);
    CpuRegisters before = SmiFunctionCallRegisters(function, 0x11111111, 0xCAFEF00D);
    VariableTraffic traffic = bench.platform.Store().Traffic();

    CpuRegisters after = bench.platform.RaiseSoftwareSmi(0, before);

    ExpectAnswer(before, after, {0xCAFEF00D, EFI_NOT_FOUND});
    EXPECT_EQ(bench.platform.Store().Traffic() - traffic, (VariableTraffic{0, 0}));
  }
}

TEST(RegisterConvention, TheHandlerGetsBothWordsAndItsResultAndStatusComeBack) {
  DispatcherBench bench;
  bench.Boot();
  ASSERT_EQ(Status{bench.Register(kTestFunction, TestHandlers::For(kTestFunction))}, Status{EFI_SUCCESS});
  ASSERT_EQ(Status{bench.Register(kOtherTestFunction, TestHandlers::For(kOtherTestFunction))}, Status{EFI_SUCCESS});
  TestHandlers::SetBody(kTestFunction, [](SMI_FUNCTION_PARAMETERS& block) {
    block.Result = ~block.Argument;
    return EFI_SUCCESS;
  });
  TestHandlers::SetBody(kOtherTestFunction, [](SMI_FUNCTION_PARAMETERS& block) {
    block.Result = block.Result | 0x1;
    return EFI_DEVICE_ERROR;
  });

  CpuRegisters before = SmiFunctionCallRegisters(kTestFunction, 0x0F0F0000, 0x12345678);
  ExpectAnswer(before, bench.platform.RaiseSoftwareSmi(0, before), {0xF0F0FFFF, EFI_SUCCESS});
  ASSERT_EQ(TestHandlers::Calls().size(), 1u);
  EXPECT_EQ(TestHandlers::Calls()[0].parameters.Argument, 0x0F0F0000u);
  EXPECT_EQ(TestHandlers::Calls()[0].parameters.Result, 0x12345678u);

  // An error status still hands back the Result the handler left.
  before = SmiFunctionCallRegisters(kOtherTestFunction, 0, 0x80);
  ExpectAnswer(before, bench.platform.RaiseSoftwareSmi(0, before), {0x81, EFI_DEVICE_ERROR});
}

TEST(RegisterConvention, ACallFromAnApIsServedOnThatCpuWhileTheBspRunsTheHandler) {
  DispatcherBench bench;
  bench.Boot(4);
  ASSERT_EQ(Status{bench.Register(kTestFunction, TestHandlers::For(kTestFunction))}, Status{EFI_SUCCESS});
  std::vector<CpuRegisters> others;
  for (size_t cpu : {0, 1, 3}) {
    bench.platform.Cpus().Registers(cpu) = CpuRegisters{0x1000 + cpu, 0x2000 + cpu, 0x3000 + cpu, 0x4000 + cpu};
    others.push_back(bench.platform.Cpus().Registers(cpu));
  }

  CpuRegisters before = SmiFunctionCallRegisters(kQueryLock, 0, 0xFFFFFFFF);
  ExpectAnswer(before, bench.platform.RaiseSoftwareSmi(2, before), {kResultLocked, EFI_SUCCESS});
  bench.Call(2, kTestFunction, 7, 0);

  ASSERT_EQ(TestHandlers::Calls().size(), 1u);
  EXPECT_EQ(TestHandlers::Calls()[0].executingCpu, SmmCpuService::kBsp);
  size_t next = 0;
  for (size_t cpu : {0, 1, 3}) EXPECT_EQ(bench.platform.Cpus().Registers(cpu), others[next++]) << "CPU " << cpu;
}

TEST(RegisterConvention, TwoCpusHoldingTheCallAreEachRefusedAndNoHandlerRuns) {
  DispatcherBench bench;
  bench.Boot(4);
  ASSERT_EQ(Status{bench.Register(kTestFunction, TestHandlers::For(kTestFunction))}, Status{EFI_SUCCESS});
  // CPU 3 holds a call of its own that it has not raised yet.
  CpuRegisters pending = SmiFunctionCallRegisters(kTestFunction, 1, 0xAAAA0003);
  bench.platform.Cpus().Registers(3) = pending;
  VariableTraffic traffic = bench.platform.Store().Traffic();

  CpuRegisters before = SmiFunctionCallRegisters(kTestFunction, 2, 0xAAAA0001);
  CpuRegisters after = bench.platform.RaiseSoftwareSmi(1, before);

  ExpectAnswer(before, after, {0xAAAA0001, EFI_ACCESS_DENIED});
  ExpectAnswer(pending, bench.platform.Cpus().Registers(3), {0xAAAA0003, EFI_ACCESS_DENIED});
  EXPECT_TRUE(TestHandlers::Calls().empty());
  EXPECT_EQ(bench.platform.Store().Traffic() - traffic, (VariableTraffic{0, 0}));

  // Both signatures are consumed: the next call from CPU 1 is served.
  EXPECT_EQ(Status{bench.Call(1, kTestFunction, 3, 0).rbx}, Status{EFI_SUCCESS});
  EXPECT_EQ(TestHandlers::Calls().size(), 1u);
}

TEST(RegisterConvention, AnSmiNoCpuClaimsIsLeftAlone) {
  struct Case {
    const char* name;
    CpuRegisters registers;
  };
  CpuRegisters call = SmiFunctionCallRegisters(kQueryLock, 0, 0);
  CpuRegisters noSignature = call;
  noSignature.rbx = ~SMI_FUNCTION_CALL_SIGNATURE;
  CpuRegisters otherCommand = call;
  otherCommand.rax = 0x04;  // OVMF's CPU hotplug command, with the signature in RBX
  const Case cases[] = {{"no signature in RBX", noSignature}, {"another command on the port", otherCommand}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    DispatcherBench bench;
    bench.Boot(2);

    CpuRegisters after = bench.platform.RaiseSoftwareSmi(1, row.registers);

    EXPECT_EQ(after, row.registers);
    EXPECT_EQ(bench.platform.Cpus().Registers(0), CpuRegisters{});
  }
}

// AL tells a call from registers a CPU keeps for another command: a CPU
// that holds the signature beside another software SMI value is no caller,
// and the one real caller is served.
TEST(RegisterConvention, ASignatureBesideAnotherCommandInAlIsNoCall) {
  DispatcherBench bench;
  bench.Boot(2);
  CpuRegisters otherCommand = SmiFunctionCallRegisters(kQueryLock, 0, 0x0404);
  otherCommand.rax = 0x04;
  bench.platform.LoadRegisters(1, otherCommand);

  CpuRegisters answer = bench.Call(0, kQueryLock, 0, 0);

  EXPECT_EQ(Status{answer.rbx}, Status{EFI_SUCCESS});
  EXPECT_EQ(answer.rax, kResultLocked);
  EXPECT_EQ(bench.platform.Cpus().Registers(1), otherCommand);
}

// Another command written to the port is left to its owner, whatever the
// CPUs hold: a call loaded and not raised yet is not served by it.
TEST(RegisterConvention, AnotherCommandOnThePortServesNoCallTheCpusHold) {
  DispatcherBench bench;
  bench.Boot(2);
  CpuRegisters pending = SmiFunctionCallRegisters(kQueryLock, 0, 0x5555);
  bench.platform.LoadRegisters(1, pending);
  CpuRegisters hotplug;
  hotplug.rax = 0x04;  // OVMF's CPU hotplug command

  bench.platform.RaiseSoftwareSmi(0, hotplug);

  EXPECT_EQ(bench.platform.Cpus().Registers(1), pending);
  EXPECT_EQ(bench.platform.Apm().Control(), 0x04) << "another handler's byte is not taken";
}

TEST(RegisterConvention, BitsAboveAlAreIgnored) {
  DispatcherBench bench;
  bench.Boot();
  CpuRegisters before = SmiFunctionCallRegisters(kQueryLock, 0, 0);
  before.rax |= 0xFFFFFFFFFFFFFF00ull;

  CpuRegisters after = bench.platform.RaiseSoftwareSmi(0, before);

  EXPECT_EQ(after.rax, kResultLocked);
  EXPECT_EQ(Status{after.rbx}, Status{EFI_SUCCESS});
}

// A board with a software SMI dispatcher names the raising CPU: the
// dispatcher serves that one, whatever the other CPUs hold.
TEST(RegisterConvention, WithSoftwareSmiDispatchTheContextNamesTheCpu) {
  DispatcherBench bench;
  bench.platform.SetSoftwareSmiDispatchPresent(true);
  bench.Boot(3);
  EXPECT_EQ(bench.platform.SwDispatch().ChildCount(), 1u);
  // Only the software dispatcher's root handler: the dispatcher module did
  // not register one of its own.
  EXPECT_EQ(bench.platform.Core().SmiHandlers().RootHandlerCount(), 1u);
  CpuRegisters stale = SmiFunctionCallRegisters(kQueryLock, 0, 0x00000003);
  bench.platform.Cpus().Registers(2) = stale;

  CpuRegisters before = SmiFunctionCallRegisters(kQueryLock, 0, 0x00000001);
  ExpectAnswer(before, bench.platform.RaiseSoftwareSmi(1, before), {kResultLocked, EFI_SUCCESS});
  EXPECT_EQ(bench.platform.Cpus().Registers(2), stale);

  // The named CPU must still hold the signature.
  CpuRegisters noSignature = before;
  noSignature.rbx = 0;
  EXPECT_EQ(bench.platform.RaiseSoftwareSmi(1, noSignature), noSignature);
}

// A chipset driver that hands its child no context, or a CPU index past the
// CPUs there are: the call is not served, no save state
// is read with the bad index, and the dispatcher says so.
TEST(RegisterConvention, ASoftwareDispatchContextThatCannotBeTrustedServesNobody) {
  struct Case {
    const char* name;
    SmmSwDispatch::ContextFault fault;
  };
  const Case cases[] = {{"no context", SmmSwDispatch::ContextFault::kNoContext},
                        {"CPU index past the CPUs", SmmSwDispatch::ContextFault::kCpuIndexOutOfRange}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    DispatcherBench bench;
    bench.platform.SetSoftwareSmiDispatchPresent(true);
    bench.Boot(2);
    bench.platform.SwDispatch().SetContextFault(row.fault);
    CpuRegisters before = SmiFunctionCallRegisters(kQueryLock, 0, 0x77);

    CpuRegisters after = bench.platform.RaiseSoftwareSmi(1, before);

    EXPECT_EQ(after, before);
    EXPECT_EQ(bench.platform.Cpus().RefusedSaveStateCalls(), 0u);
    EXPECT_EQ(bench.Reported("not served").size(), 1u);
  }
}

TEST(RegisterConvention, OnOvmfTheDispatcherIsOneRootHandlerAndAGuidHandler) {
  DispatcherBench bench;
  bench.Boot();
  EXPECT_EQ(bench.platform.Core().SmiHandlers().RootHandlerCount(), 1u);
  EXPECT_EQ(bench.platform.Core().SmiHandlers().HandlerCount(kSmiFunctionCommunicationGuid), 1u);
  EXPECT_TRUE(bench.platform.Core().SmiHandlers().UnexpectedStatuses().empty());
}

}  // namespace
}  // namespace tessaloran::dispatcher_tests
