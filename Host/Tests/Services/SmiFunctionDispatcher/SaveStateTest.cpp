// The simulated SMM CPU driver's save-state service against upstream's: the
// widths and CPU indexes it takes, and what a read or write reaches.

#include "DispatcherBench.h"

namespace tessaloran::dispatcher_tests {
namespace {

TEST(SaveState, ReadsAndWritesTheLowBytesOfEachCpusRegisters) {
  SmmCpuService cpus(2);
  cpus.Registers(1) = CpuRegisters{0x1111111122222222, 0x3333333344444444, 0x5555555566666666, 0x7777777788888888};
  EFI_SMM_CPU_PROTOCOL* protocol = cpus.Protocol();

  UINT64 value = 0;
  ASSERT_EQ(Status{protocol->ReadSaveState(protocol, 8, EFI_SMM_SAVE_STATE_REGISTER_RBX, 1, &value)},
            Status{EFI_SUCCESS});
  EXPECT_EQ(value, 0x3333333344444444u);
  UINT32 low = 0;
  ASSERT_EQ(Status{protocol->ReadSaveState(protocol, 4, EFI_SMM_SAVE_STATE_REGISTER_RDX, 1, &low)},
            Status{EFI_SUCCESS});
  EXPECT_EQ(low, 0x88888888u);

  UINT32 word = 0xABCD0123;
  ASSERT_EQ(Status{protocol->WriteSaveState(protocol, 4, EFI_SMM_SAVE_STATE_REGISTER_RAX, 1, &word)},
            Status{EFI_SUCCESS});
  EXPECT_EQ(cpus.Registers(1).rax, 0x11111111ABCD0123u);
  EXPECT_EQ(cpus.Registers(0), CpuRegisters{});
}

TEST(SaveState, RefusesWhatTheSmmCpuDriverRefuses) {
  SmmCpuService cpus(2);
  EFI_SMM_CPU_PROTOCOL* protocol = cpus.Protocol();
  UINT64 buffer[2] = {};
  EXPECT_EQ(Status{protocol->ReadSaveState(protocol, 8, EFI_SMM_SAVE_STATE_REGISTER_RAX, 2, buffer)},
            Status{EFI_INVALID_PARAMETER});
  EXPECT_EQ(Status{protocol->ReadSaveState(protocol, 8, EFI_SMM_SAVE_STATE_REGISTER_RAX, 0, nullptr)},
            Status{EFI_INVALID_PARAMETER});
  EXPECT_EQ(Status{protocol->ReadSaveState(protocol, 16, EFI_SMM_SAVE_STATE_REGISTER_RAX, 0, buffer)},
            Status{EFI_INVALID_PARAMETER});
  EXPECT_EQ(Status{protocol->WriteSaveState(protocol, 8, EFI_SMM_SAVE_STATE_REGISTER_RCX, 5, buffer)},
            Status{EFI_INVALID_PARAMETER});
  // QEMU leaves the I/O record empty: the raising CPU cannot be found there.
  EXPECT_EQ(Status{protocol->ReadSaveState(protocol, 16, EFI_SMM_SAVE_STATE_REGISTER_IO, 0, buffer)},
            Status{EFI_NOT_FOUND});
  EXPECT_EQ(Status{protocol->ReadSaveState(protocol, 4, EFI_SMM_SAVE_STATE_REGISTER_PROCESSOR_ID, 0, buffer)},
            Status{EFI_INVALID_PARAMETER});
  EXPECT_EQ(Status{protocol->ReadSaveState(protocol, 8, EFI_SMM_SAVE_STATE_REGISTER_PROCESSOR_ID, 1, buffer)},
            Status{EFI_SUCCESS});
  EXPECT_EQ(buffer[0], 1u);
}

// The registers beside the four general ones, by read and by write: the
// processor ID reads as the CPU's index and takes a write without a change,
// the I/O record is the processor's to write, and a register the platform
// keeps none of is not found, at any width.
TEST(SaveState, RegistersOtherThanTheGeneralOnesAnswerAsTheSmmCpuDriverDoes) {
  SmmCpuService cpus(2);
  cpus.Registers(1) = CpuRegisters{1, 2, 3, 4};
  EFI_SMM_CPU_PROTOCOL* protocol = cpus.Protocol();
  struct Case {
    EFI_SMM_SAVE_STATE_REGISTER reg;
    UINTN width;
    EFI_STATUS read;
    EFI_STATUS write;
  };
  const Case cases[] = {
      {EFI_SMM_SAVE_STATE_REGISTER_PROCESSOR_ID, 8, EFI_SUCCESS, EFI_SUCCESS},
      {EFI_SMM_SAVE_STATE_REGISTER_IO, 16, EFI_NOT_FOUND, EFI_NOT_FOUND},
      {EFI_SMM_SAVE_STATE_REGISTER_LMA, 4, EFI_NOT_FOUND, EFI_NOT_FOUND},
      // R15 and RSP, the numbers either side of RAX..RDX.
      {static_cast<EFI_SMM_SAVE_STATE_REGISTER>(EFI_SMM_SAVE_STATE_REGISTER_RAX - 1), 16, EFI_NOT_FOUND, EFI_NOT_FOUND},
      {static_cast<EFI_SMM_SAVE_STATE_REGISTER>(EFI_SMM_SAVE_STATE_REGISTER_RDX + 1), 8, EFI_NOT_FOUND, EFI_NOT_FOUND},
  };
  for (const Case& call : cases) {
    SCOPED_TRACE(static_cast<int>(call.reg));
    UINT64 buffer[2] = {0x5A5A5A5A5A5A5A5A, 0};
    EXPECT_EQ(Status{protocol->ReadSaveState(protocol, call.width, call.reg, 1, buffer)}, Status{call.read});
    EXPECT_EQ(buffer[0], call.read == EFI_SUCCESS ? 1u : 0x5A5A5A5A5A5A5A5Au);
    EXPECT_EQ(Status{protocol->WriteSaveState(protocol, call.width, call.reg, 1, buffer)}, Status{call.write});
    EXPECT_EQ(cpus.Registers(1), (CpuRegisters{1, 2, 3, 4}));
  }
  EXPECT_EQ(cpus.RefusedSaveStateCalls(), 0u);
}

TEST(SaveState, EverySmiEntersWithTheBspExecutingAndEveryCpuCounted) {
  DispatcherBench bench;
  bench.Boot(3);
  ASSERT_EQ(Status{bench.Register(kTestFunction, TestHandlers::For(kTestFunction))}, Status{EFI_SUCCESS});

  bench.Call(2, kTestFunction, 0, 0);

  EXPECT_EQ(bench.platform.Core().Smst()->NumberOfCpus, 3u);
  ASSERT_EQ(TestHandlers::Calls().size(), 1u);
  EXPECT_EQ(TestHandlers::Calls()[0].executingCpu, 0u);
  EXPECT_EQ(bench.platform.Cpus().RefusedSaveStateCalls(), 0u);
}

}  // namespace
}  // namespace tessaloran::dispatcher_tests
