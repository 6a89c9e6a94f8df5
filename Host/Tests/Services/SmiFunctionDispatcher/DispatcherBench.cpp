/*
 * Runs the dispatcher's tests on a simulated platform, with handlers whose behaviour a test can
 * change. The dispatcher takes plain function pointers, so fixed functions pass a number to one
 * shared routine, which records the call and then runs the body stored under that number. Bodies,
 * records and the services table pointer are shared by the whole process and reset when a bench is
 * built and destroyed, so only one bench may exist at a time. A test boots the bench, registers
 * handlers, sets bodies, raises calls and then reads the records.
 */
#include "DispatcherBench.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>

namespace tessaloran::dispatcher_tests {
namespace {

std::map<UINTN, HandlerBody>& Bodies() {
  static std::map<UINTN, HandlerBody> bodies;
  return bodies;
}

std::vector<HandlerCall>& RecordedCalls() {
  static std::vector<HandlerCall> calls;
  return calls;
}

// The SMM core whose services table the handlers read; the bench sets it.
EFI_SMM_SYSTEM_TABLE2* gSmst = nullptr;

// The parameters are copied before the body runs, so the record keeps what the dispatcher passed
// in, not what the body made of it. Needs a live bench, as gSmst is null otherwise.
EFI_STATUS Run(UINTN function, SMI_FUNCTION_PARAMETERS* parameters) {
  HandlerCall call;
  call.function = function;
  call.parameters = *parameters;
  call.block = parameters;
  call.executingCpu = gSmst->CurrentlyExecutingCpu;
  RecordedCalls().push_back(call);
  auto body = Bodies().find(function);
  // Without a body the handler succeeds and leaves the block as it came.
  if (body == Bodies().end()) return EFI_SUCCESS;
  return body->second(*parameters);
}

EFI_STATUS EFIAPI TestFunctionHandler(SMI_FUNCTION_PARAMETERS* parameters) { return Run(kTestFunction, parameters); }
EFI_STATUS EFIAPI OtherTestFunctionHandler(SMI_FUNCTION_PARAMETERS* parameters) {
  return Run(kOtherTestFunction, parameters);
}
// Serves whatever number it is registered under but files the call under 0, because a handler is
// not told its number. A body for it must therefore be set under 0: registered as 0x50, it would
// not find one stored under 0x50.
EFI_STATUS EFIAPI AnyFunctionHandler(SMI_FUNCTION_PARAMETERS* parameters) { return Run(0, parameters); }

}  // namespace

SMI_FUNCTION_HANDLER TestHandlers::For(UINTN function) {
  if (function == kTestFunction) return &TestFunctionHandler;
  if (function == kOtherTestFunction) return &OtherTestFunctionHandler;
  return &AnyFunctionHandler;
}

void TestHandlers::SetBody(UINTN function, HandlerBody body) { Bodies()[function] = std::move(body); }
const std::vector<HandlerCall>& TestHandlers::Calls() { return RecordedCalls(); }
void TestHandlers::Reset() {
  Bodies().clear();
  RecordedCalls().clear();
}

DispatcherBench::DispatcherBench(ApmSmiSource source) : platform(DriverModule(), DispatcherModule(source)) {
  TestHandlers::Reset();
  // The tests register handlers of their own after the boot, as a module
  // that loaded before the lock would; those that need the lock signal it.
  platform.SetSmmReadyToLockAtBoot(false);
  gSmst = platform.Core().Smst();
}

DispatcherBench::~DispatcherBench() {
  // SmiManage asserts on statuses no SMI handler may return.
  EXPECT_TRUE(platform.Core().SmiHandlers().UnexpectedStatuses().empty());
  TestHandlers::Reset();
  gSmst = nullptr;
}

// The platform's settings must be in place before it boots. A failed assertion leaves only this
// function, not the test that called it.
void DispatcherBench::Boot(size_t cpus) {
  platform.SetCpuCount(cpus);
  platform.SetSecurityStatus(std::vector<uint8_t>{1});
  // The first four bytes are the key 0x12345678, lowest byte first. In the fifth, 0x01 sets the
  // lock and leaves the secondary flag clear.
  platform.SetRecord(std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12, 0x01, 0x00});
  BootReport report = platform.Boot();
  ASSERT_EQ(Status{report.dispatcherStatus}, Status{EFI_SUCCESS});
  ASSERT_EQ(Status{report.status}, Status{EFI_SUCCESS});
}

std::vector<std::string> DispatcherBench::Reported(const std::string& text) const {
  std::vector<std::string> log = platform.DispatcherDebugLog();
  std::vector<std::string> found;
  std::copy_if(log.begin(), log.end(), std::back_inserter(found),
               [&](const std::string& line) { return line.find(text) != std::string::npos; });
  return found;
}

// Needs a booted dispatcher, since Register uses the returned pointer straight away.
SMI_FUNCTION_DISPATCH_PROTOCOL* DispatcherBench::Dispatch() {
  EFI_GUID guid = kSmiFunctionDispatchProtocolGuid;
  void* interface = nullptr;
  EXPECT_EQ(Status{platform.Core().Smst()->SmmLocateProtocol(&guid, nullptr, &interface)}, Status{EFI_SUCCESS});
  return static_cast<SMI_FUNCTION_DISPATCH_PROTOCOL*>(interface);
}

EFI_STATUS DispatcherBench::Register(UINTN function, SMI_FUNCTION_HANDLER handler) {
  SMI_FUNCTION_DISPATCH_PROTOCOL* dispatch = Dispatch();
  return dispatch->Register(dispatch, function, handler);
}

CpuRegisters DispatcherBench::Call(size_t cpu, UINTN function, UINT32 argument, UINT32 result) {
  return platform.RaiseSoftwareSmi(cpu, SmiFunctionCallRegisters(function, argument, result));
}

CommunicationBuffer DispatcherBench::Buffer(void* memory, UINTN function, UINT32 argument, UINT32 result,
                                            UINTN payloadSize) {
  if (memory == nullptr) memory = platform.Memory().CommunicationRegion();
  CommunicationBuffer buffer;
  buffer.header = static_cast<EFI_MM_COMMUNICATE_HEADER*>(memory);
  buffer.header->HeaderGuid = kSmiFunctionCommunicationGuid;
  // MessageLength counts the payload only, while buffer.size below includes the header.
  buffer.header->MessageLength = payloadSize;
  buffer.payload = reinterpret_cast<SMI_FUNCTION_COMMUNICATE*>(buffer.header->Data);
  SMI_FUNCTION_COMMUNICATE call{};
  call.FunctionNumber = function;
  // All ones is not success, so a success found here later was written by the dispatcher.
  call.ReturnStatus = ~UINT64{0};
  call.Parameters.Argument = argument;
  call.Parameters.Result = result;
  // Copies no more than the declared payload, so a short call leaves the bytes behind it alone.
  std::memcpy(buffer.payload, &call, std::min<size_t>(sizeof call, payloadSize));
  buffer.size = MmCommunication::kHeaderSize + payloadSize;
  return buffer;
}

}  // namespace tessaloran::dispatcher_tests
