// How tessaloran-smi reads the registers after an SMI: the signature still
// in RBX is no answer, the dispatcher's two refusals are worth a retry, and
// anything else is the call's status with the Result word in RAX bits 31:0.
#include <gtest/gtest.h>

#include "SmiCall.h"

namespace tessaloran::os {
namespace {

struct OutcomeCase {
  const char* name;
  uint64_t rax;
  uint64_t rbx;
  CallOutcome outcome;
  uint32_t result;
};

TEST(CallOutcome, RegistersAfterTheSmiTellAnswerRefusalAndSilenceApart) {
  const OutcomeCase cases[] = {
      {"signature kept, RAX still AL", 0xE6, kCallSignature, CallOutcome::kNoAnswer, 0},
      {"signature kept, RAX changed", 0x40000000, kCallSignature, CallOutcome::kNoAnswer, 0},
      {"answered", 0x40000000, kEfiSuccess, CallOutcome::kAnswered, 0x40000000},
      {"answered, RAX bits 63:32 set", 0xFFFFFFFF00000001, kEfiSuccess, CallOutcome::kAnswered, 1},
      {"handler's error", 0, kEfiDeviceError, CallOutcome::kAnswered, 0},
      {"no handler for the number", 0x1234, kEfiNotFound, CallOutcome::kAnswered, 0x1234},
      {"two CPUs in one SMI", 0x1234, kEfiAccessDenied, CallOutcome::kRefused, 0x1234},
      {"a handler was running", 0, kEfiAlreadyStarted, CallOutcome::kRefused, 0},
  };
  for (const OutcomeCase& row : cases) {
    SCOPED_TRACE(row.name);
    RaisedCall raised = ClassifyRegisters(SmiRegisters{row.rax, row.rbx, 0x88, 0});
    EXPECT_EQ(raised.outcome, row.outcome);
    if (row.outcome != CallOutcome::kNoAnswer) {
      EXPECT_EQ(raised.status, row.rbx);
      EXPECT_EQ(raised.result, row.result);
    }
  }
}

TEST(CallOutcome, RegistersFollowTheConvention) {
  SmiRegisters registers = CallRegisters(0xE6, SmiCall{0x87, 0xCAFEF00D, 0x00001234});
  EXPECT_EQ(registers.rax, 0xE6U);
  EXPECT_EQ(registers.rbx, 0x4C4C414346494D53U);  // "SMIFCALL"
  EXPECT_EQ(registers.rcx, 0x87U);
  EXPECT_EQ(registers.rdx, 0x00001234CAFEF00DU);
}

}  // namespace
}  // namespace tessaloran::os
