// Calls through an MM communication buffer: the memory a buffer may lie in,
// the sizes the dispatcher refuses, what it reads and writes of the buffer,
// and the checks the module makes itself when SMM code hands it a buffer
// directly.

#include <cstdint>

#include "DispatcherBench.h"

namespace tessaloran::dispatcher_tests {
namespace {

// The size of a complete call, header plus payload, and also the size a served call reports back.
// A refused payload comes back with the header size alone.
constexpr UINTN kAnswerSize = MmCommunication::kHeaderSize + sizeof(SMI_FUNCTION_COMMUNICATE);

// A call must be served alike from each of these kinds of memory. Three things show it: the size
// stays whole, ReturnStatus changes from the all ones that Buffer puts there to success, and
// Result holds the lock answer.
TEST(CommunicationBuffer, ServedFromTheRegionTableAndFromRuntimeServicesData) {
  DispatcherBench bench;
  bench.Boot();
  struct Case {
    const char* name;
    void* memory;
  };
  // A null memory makes Buffer fall back to the communication region.
  const Case cases[] = {{"communication region", nullptr},
                        {"runtime services data", bench.Pool(EfiRuntimeServicesData)},
                        {"reserved memory", bench.Pool(EfiReservedMemoryType)},
                        {"ACPI NVS", bench.Pool(EfiACPIMemoryNVS)}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    CommunicationBuffer buffer = bench.Buffer(row.memory, kQueryLock, 0, 0xFFFFFFFF);
    // Communicate takes the size by pointer and may change it, so it gets a copy and buffer.size
    // keeps what was sent.
    UINTN size = buffer.size;

    EXPECT_EQ(Status{bench.platform.Communicate(buffer.header, &size)}, Status{EFI_SUCCESS});

    EXPECT_EQ(size, kAnswerSize);
    EXPECT_EQ(Status{buffer.payload->ReturnStatus}, Status{EFI_SUCCESS});
    EXPECT_EQ(buffer.payload->Parameters.Result, kResultLocked);
    EXPECT_EQ(buffer.payload->FunctionNumber, kQueryLock);
  }
  // The region's table names the region, free to use.
  const auto* table = bench.platform.Memory().CommunicationRegionTable();
  EFI_MEMORY_DESCRIPTOR entry;
  // The first descriptor starts right behind the table's header. Copying it out with memcpy works
  // whatever the alignment of those bytes.
  std::memcpy(&entry, reinterpret_cast<const uint8_t*>(table) + sizeof *table, sizeof entry);
  EXPECT_EQ(entry.PhysicalStart, reinterpret_cast<uintptr_t>(bench.platform.Memory().CommunicationRegion()));
  EXPECT_EQ(entry.Type, UINT32{EfiConventionalMemory});
}

// Communicate answers success because the message was delivered; the payload's own ReturnStatus
// says that no handler has the number. Result must keep the caller's 0xABCD, as no handler ran to
// replace it.
TEST(CommunicationBuffer, AnUnregisteredNumberAnswersNotFoundInReturnStatus) {
  DispatcherBench bench;
  bench.Boot();
  CommunicationBuffer buffer = bench.Buffer(nullptr, kTestFunction, 1, 0xABCD);
  UINTN size = buffer.size;

  EXPECT_EQ(Status{bench.platform.Communicate(buffer.header, &size)}, Status{EFI_SUCCESS});

  EXPECT_EQ(Status{buffer.payload->ReturnStatus}, Status{EFI_NOT_FOUND});
  EXPECT_EQ(buffer.payload->Parameters.Result, 0xABCDu);
}

TEST(CommunicationBuffer, TheHandlersResultAndErrorComeBackAndArgumentIsNeverWritten) {
  DispatcherBench bench;
  bench.Boot();
  ASSERT_EQ(Status{bench.Register(kTestFunction, TestHandlers::For(kTestFunction))}, Status{EFI_SUCCESS});
  // The body changes both fields of its block and then fails. The caller must find 0x600D in
  // Result despite the error, and still its own 0x77 in Argument, not 0xBAD.
  TestHandlers::SetBody(kTestFunction, [](SMI_FUNCTION_PARAMETERS& block) {
    block.Result = 0x600D;
    block.Argument = 0xBAD;
    return EFI_DEVICE_ERROR;
  });
  CommunicationBuffer buffer = bench.Buffer(nullptr, kTestFunction, 0x77, 0);
  UINTN size = buffer.size;

  EXPECT_EQ(Status{bench.platform.Communicate(buffer.header, &size)}, Status{EFI_SUCCESS});

  EXPECT_EQ(Status{buffer.payload->ReturnStatus}, Status{EFI_DEVICE_ERROR});
  EXPECT_EQ(buffer.payload->Parameters.Result, 0x600Du);
  EXPECT_EQ(buffer.payload->Parameters.Argument, 0x77u);
  // The handler worked on a copy, not on the caller's memory.
  ASSERT_EQ(TestHandlers::Calls().size(), 1u);
  // The recorded block is used as an address only and is not read, since the handler's call is
  // over by now.
  const auto* block = static_cast<const uint8_t*>(TestHandlers::Calls()[0].block);
  const auto* start = reinterpret_cast<const uint8_t*>(buffer.header);
  EXPECT_TRUE(block < start || block >= start + buffer.size);
}

// The caller's buffer is outside SMRAM and may change while the handler
// runs (another CPU, a device): the answer writes ReturnStatus and Result
// only, so FunctionNumber and Argument hold what was last put there, not
// the dispatcher's copy.
TEST(CommunicationBuffer, TheAnswerWritesBackOnlyReturnStatusAndResult) {
  DispatcherBench bench;
  bench.Boot();
  ASSERT_EQ(Status{bench.Register(kTestFunction, TestHandlers::For(kTestFunction))}, Status{EFI_SUCCESS});
  CommunicationBuffer buffer = bench.Buffer(nullptr, kTestFunction, 0x77, 0x11);
  SMI_FUNCTION_COMMUNICATE* outside = buffer.payload;
  // Writing to the caller's memory in the middle of the call plays the part of the other CPU. If
  // the dispatcher copied its whole structure back afterwards, FunctionNumber would read 0x42 and
  // Argument 0x77 instead of 0xF00D and 0xBEEF.
  TestHandlers::SetBody(kTestFunction, [outside](SMI_FUNCTION_PARAMETERS& block) {
    outside->FunctionNumber = 0xF00D;
    outside->Parameters.Argument = 0xBEEF;
    block.Result = 0x600D;
    return EFI_SUCCESS;
  });
  UINTN size = buffer.size;

  EXPECT_EQ(Status{bench.platform.Communicate(buffer.header, &size)}, Status{EFI_SUCCESS});

  EXPECT_EQ(Status{buffer.payload->ReturnStatus}, Status{EFI_SUCCESS});
  EXPECT_EQ(buffer.payload->Parameters.Result, 0x600Du);
  EXPECT_EQ(buffer.payload->FunctionNumber, 0xF00Du);
  EXPECT_EQ(buffer.payload->Parameters.Argument, 0xBEEFu);
}

TEST(CommunicationBuffer, BootServicesDataIsRefusedByTheCoreAndTheBufferUntouched) {
  DispatcherBench bench;
  bench.Boot();
  void* memory = bench.Pool(EfiBootServicesData);
  CommunicationBuffer buffer = bench.Buffer(memory, kQueryLock, 0, 0x1234);
  // Taken before the call so that the comparison covers the whole payload, including the
  // ReturnStatus that a refusal must not fill in. Here the refusal shows in Communicate's own
  // status.
  SMI_FUNCTION_COMMUNICATE before = *buffer.payload;
  UINTN size = buffer.size;

  EXPECT_EQ(Status{bench.platform.Communicate(buffer.header, &size)}, Status{EFI_ACCESS_DENIED});

  EXPECT_EQ(size, buffer.size);
  EXPECT_EQ(std::memcmp(buffer.payload, &before, sizeof before), 0);
}

TEST(CommunicationBuffer, BuffersOverlappingSmramAreRefusedByTheCore) {
  DispatcherBench bench;
  bench.Boot();
  void* inside = nullptr;
  // The pool type does not decide where the block lies: SmmAllocatePool hands out SMRAM even for
  // EfiRuntimeServicesData, a type that is accepted when the block comes from outside SMRAM.
  ASSERT_EQ(Status{bench.platform.Core().Smst()->SmmAllocatePool(EfiRuntimeServicesData, 64, &inside)},
            Status{EFI_SUCCESS});
  const uint8_t* smram = bench.platform.Core().SmramBase();
  // Neither is ever read: the core refuses them first.
  struct Case {
    const char* name;
    void* buffer;
  };
  // The straddling rows catch a check that looks at one end of the buffer only. Starting 16 bytes
  // before SMRAM, the first byte is outside and the last inside; starting 16 bytes before its end,
  // it is the other way round. This relies on kAnswerSize being more than 16.
  const Case cases[] = {
      {"inside SMRAM", inside},
      {"straddling the start of SMRAM", const_cast<uint8_t*>(smram) - 16},
      {"straddling the end of SMRAM", const_cast<uint8_t*>(smram) + bench.platform.Core().SmramSize() - 16},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    UINTN size = kAnswerSize;
    EXPECT_EQ(Status{bench.platform.Communicate(row.buffer, &size)}, Status{EFI_ACCESS_DENIED});
  }
}

TEST(CommunicationBuffer, APayloadShorterThanTheCallIsNotReadAndReturnsNoData) {
  DispatcherBench bench;
  bench.Boot();
  ASSERT_EQ(Status{bench.Register(kTestFunction, TestHandlers::For(kTestFunction))}, Status{EFI_SUCCESS});
  // The last size is the boundary case, one byte less than a full call.
  for (UINTN payload : {UINTN{0}, UINTN{8}, UINTN{sizeof(SMI_FUNCTION_COMMUNICATE) - 1}}) {
    SCOPED_TRACE(payload);
    CommunicationBuffer buffer = bench.Buffer(nullptr, kTestFunction, 0, 0, payload);
    // The snapshot spans a full call even where the payload is shorter, so an answer written past
    // the declared MessageLength would show as a difference.
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(buffer.header),
                                reinterpret_cast<uint8_t*>(buffer.header) + kAnswerSize);
    UINTN size = buffer.size;

    EXPECT_EQ(Status{bench.platform.Communicate(buffer.header, &size)}, Status{EFI_SUCCESS});

    // The caller learns from the size that no data came back: for the payload of 8 it drops from
    // the header plus 8 to the header alone.
    EXPECT_EQ(size, MmCommunication::kHeaderSize);
    EXPECT_EQ(std::memcmp(buffer.header, before.data(), before.size()), 0);
  }
  EXPECT_TRUE(TestHandlers::Calls().empty());
  // One report for each of the three payload sizes.
  EXPECT_EQ(bench.Reported("communication buffer").size(), 3u);
  // Less than a header is the communication protocol's to refuse.
  UINTN tooShort = MmCommunication::kHeaderSize - 1;
  EXPECT_EQ(Status{bench.platform.Communicate(bench.platform.Memory().CommunicationRegion(), &tooShort)},
            Status{EFI_INVALID_PARAMETER});
}

// SMM code may call SmiManage with a buffer of its own: then the module's
// own check is all that stands between it and SMRAM.
TEST(CommunicationBuffer, TheModuleRefusesSmramBuffersHandedToItDirectly) {
  DispatcherBench bench;
  bench.Boot();
  EFI_SMM_SYSTEM_TABLE2* smst = bench.platform.Core().Smst();
  void* inside = nullptr;
  ASSERT_EQ(Status{smst->SmmAllocatePool(EfiRuntimeServicesData, sizeof(SMI_FUNCTION_COMMUNICATE), &inside)},
            Status{EFI_SUCCESS});
  SMI_FUNCTION_COMMUNICATE call{};
  call.FunctionNumber = kQueryLock;
  // A marker that an answer would overwrite, so the comparison after the loop would notice if the
  // block in SMRAM had been served.
  call.ReturnStatus = 0x5555;
  std::memcpy(inside, &call, sizeof call);
  const uint8_t* smram = bench.platform.Core().SmramBase();
  EFI_GUID guid = kSmiFunctionCommunicationGuid;
  struct Case {
    const char* name;
    void* buffer;
  };
  // SmiManage is given the payload without a communicate header, so these rows start only 8 bytes
  // before an edge, which still puts the structure across it.
  const Case cases[] = {
      {"inside SMRAM", inside},
      {"straddling the start of SMRAM", const_cast<uint8_t*>(smram) - 8},
      {"straddling the end of SMRAM", const_cast<uint8_t*>(smram) + bench.platform.Core().SmramSize() - 8},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    UINTN size = sizeof(SMI_FUNCTION_COMMUNICATE);

    // The status does not tell a refusal from a served call, as it is success for both. The size
    // set to zero is what gives the refusal away.
    EXPECT_EQ(Status{smst->SmiManage(&guid, nullptr, row.buffer, &size)}, Status{EFI_SUCCESS});

    EXPECT_EQ(size, 0u);
  }
  EXPECT_EQ(std::memcmp(inside, &call, sizeof call), 0);

  // A buffer outside SMRAM is served the same way.
  SMI_FUNCTION_COMMUNICATE outside = call;
  UINTN size = sizeof outside;
  // The same call keeps its full size here, which shows that the zero sizes above came from where
  // the buffers lay and not from the call itself.
  EXPECT_EQ(Status{smst->SmiManage(&guid, nullptr, &outside, &size)}, Status{EFI_SUCCESS});
  EXPECT_EQ(size, sizeof outside);
  EXPECT_EQ(outside.Parameters.Result, kResultLocked);
}

}  // namespace
}  // namespace tessaloran::dispatcher_tests
