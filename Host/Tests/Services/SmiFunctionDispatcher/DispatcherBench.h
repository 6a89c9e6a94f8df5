// A simulated platform with the dispatcher module and the driver booted,
// plus what the dispatcher's own tests need: its interface, handlers of the
// test's own that record how they were called, and calls raised by the
// register convention or through a communication buffer.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "SimulatedPlatform.h"
#include "SmiContract.h"
#include "StatusPrinting.h"

namespace tessaloran::dispatcher_tests {

using test_support::Status;

inline void PrintTo(const CpuRegisters& registers, std::ostream* out) {
  *out << std::hex << "{rax 0x" << registers.rax << ", rbx 0x" << registers.rbx << ", rcx 0x" << registers.rcx
       << ", rdx 0x" << registers.rdx << std::dec << "}";
}

using namespace contract;

// Numbers the driver does not serve, for the tests' own handlers.
inline constexpr UINTN kTestFunction = 0x42;
inline constexpr UINTN kOtherTestFunction = 0x43;

// What a test handler saw of one call.
struct HandlerCall {
  UINTN function = 0;
  SMI_FUNCTION_PARAMETERS parameters{};
  const void* block = nullptr;
  UINTN executingCpu = 0;
};

// A test handler's body: gets the block, returns the status.
using HandlerBody = std::function<EFI_STATUS(SMI_FUNCTION_PARAMETERS&)>;

// The test handlers: plain EFIAPI functions, as the dispatcher calls them,
// which forward to the bodies the running test set.
class TestHandlers {
 public:
  static SMI_FUNCTION_HANDLER For(UINTN function);
  static void SetBody(UINTN function, HandlerBody body);
  static const std::vector<HandlerCall>& Calls();
  static void Reset();
};

// The communication buffer a UEFI caller hands to MM communication: header
// and payload, in memory of the given type.
struct CommunicationBuffer {
  EFI_MM_COMMUNICATE_HEADER* header = nullptr;
  SMI_FUNCTION_COMMUNICATE* payload = nullptr;
  UINTN size = 0;  // header and payload
};

class DispatcherBench {
 public:
  explicit DispatcherBench(ApmSmiSource source = ApmSmiSource::kCommandByte);
  ~DispatcherBench();

  // Boots with the services enabled and the lock set (0x88 answers
  // kResultLocked), on a platform of `cpus` CPUs.
  void Boot(size_t cpus = 1);

  SMI_FUNCTION_DISPATCH_PROTOCOL* Dispatch();
  EFI_STATUS Register(UINTN function, SMI_FUNCTION_HANDLER handler);

  // Raises an SMI function call from `cpu` by the register convention.
  CpuRegisters Call(size_t cpu, UINTN function, UINT32 argument, UINT32 result);

  // A buffer for `function` laid down in `memory` (the communication region
  // when nullptr), with MessageLength `payloadSize`.
  CommunicationBuffer Buffer(void* memory, UINTN function, UINT32 argument, UINT32 result,
                             UINTN payloadSize = sizeof(SMI_FUNCTION_COMMUNICATE));
  void* Pool(EFI_MEMORY_TYPE type, size_t size = 64) { return platform.Memory().AllocatePool(type, size); }

  SimulatedPlatform platform;

  // What the dispatcher reported through DebugLib that contains `text`.
  std::vector<std::string> Reported(const std::string& text) const;
};

}  // namespace tessaloran::dispatcher_tests
