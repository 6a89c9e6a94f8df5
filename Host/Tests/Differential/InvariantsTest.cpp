// The model-independent rules on the driver's variable calls, fed the calls
// a faulty driver would make.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Invariants.h"
#include "SimulatedPlatform.h"

namespace tessaloran::lockstep {
namespace {

TappedCall RecordCall(VariableOperation operation, EFI_STATUS status, UINTN size, UINT32 attributes) {
  TappedCall call;
  call.operation = operation;
  call.name = std::u16string(kFpConfigVariableName);
  call.guid = kFpConfigVariableGuid;
  call.status = status;
  call.size = size;
  call.attributes = attributes;
  call.data.assign(operation == VariableOperation::kSet || !EFI_ERROR(status) ? size : 0, 0x01);
  return call;
}

bool Says(const Findings& findings, const std::string& part) {
  return std::any_of(findings.begin(), findings.end(),
                     [&](const std::string& finding) { return finding.find(part) != std::string::npos; });
}

// Upstream answers a record too long for the buffer with its size and
// attributes; a driver that wrote back after that read would pass them on.
TEST(Invariants, WriteBackAfterBufferTooSmallIsCaughtWithItsSize) {
  Findings findings;
  CheckVariableCalls({RecordCall(VariableOperation::kGet, EFI_BUFFER_TOO_SMALL, 7, 0x7),
                      RecordCall(VariableOperation::kSet, EFI_SUCCESS, 7, 0x7)},
                     DriverPhase::kSmi, findings);

  EXPECT_TRUE(Says(findings, "7 bytes from a six-byte buffer"));
  EXPECT_TRUE(Says(findings, "after its read failed with EFI_BUFFER_TOO_SMALL"));
}

TEST(Invariants, WriteBackOfWhatWasReadPasses) {
  Findings findings;
  CheckVariableCalls({RecordCall(VariableOperation::kGet, EFI_SUCCESS, 6, 0x7),
                      RecordCall(VariableOperation::kSet, EFI_SUCCESS, 6, 0x7)},
                     DriverPhase::kSmi, findings);

  EXPECT_TRUE(findings.empty()) << findings.front();
}

}  // namespace
}  // namespace tessaloran::lockstep
