/*
 * Builds the registers of an SMI function call, raises it, and decides from the registers left
 * behind whether to raise it again. CallWithRetries drives the rest: the outcome from
 * ClassifyRegisters ends its loop or picks the pause before the next try.
 */
#include "SmiCall.h"

#include <random>

namespace tessaloran::os {

SmiRegisters CallRegisters(UINT8 swSmi, const SmiCall& call) {
  SmiRegisters registers{};
  registers.rax = swSmi;
  registers.rbx = kCallSignature;
  registers.rcx = call.function;
  // Widened before the shift so that no bits are lost: Result 1 with Argument 0x12345678 gives
  // 0x0000000112345678.
  registers.rdx = UINT64{call.result} << 32 | call.argument;
  return registers;
}

RaisedCall ClassifyRegisters(const SmiRegisters& after) {
  RaisedCall raised;
  // The dispatcher consumes the signature of every CPU it answers; a CPU it
  // did not answer keeps every register as it was.
  if (after.rbx == kCallSignature) return raised;
  raised.status = after.rbx;
  raised.result = static_cast<UINT32>(after.rax);
  raised.outcome =
      after.rbx == kEfiAccessDenied || after.rbx == kEfiAlreadyStarted ? CallOutcome::kRefused : CallOutcome::kAnswered;
  return raised;
}

CallAnswer CallWithRetries(CallerSystem& system, UINT8 swSmi, const SmiCall& call, const RetryPolicy& policy) {
  CallAnswer answer;
  std::minstd_rand jitter(system.RetrySeed() | 1U);
  std::chrono::microseconds backoff = policy.firstBackoff;
  while (answer.tries < policy.tries) {
    // Built anew for each try, because RaiseSmiCall stores the registers back over it.
    SmiRegisters registers = CallRegisters(swSmi, call);
    auto start = std::chrono::steady_clock::now();
    RaiseSmiCall(&registers);
    answer.lastSmiTime = std::chrono::steady_clock::now() - start;
    ++answer.tries;
    answer.last = ClassifyRegisters(registers);
    if (answer.last.outcome == CallOutcome::kAnswered) break;
    bool refused = answer.last.outcome == CallOutcome::kRefused;
    ++(refused ? answer.refusals : answer.noAnswers);
    if (answer.tries == policy.tries) break;
    if (refused) {
      auto spread = static_cast<unsigned>(backoff.count());
      // From a backoff of 200 us, the first refusal pauses 200 to 399 us and the second 400 to
      // 799.
      system.Pause(backoff + std::chrono::microseconds(spread == 0 ? 0 : jitter() % spread));
      backoff *= 2;
    } else {
      system.Pause(policy.firstBackoff);
    }
  }
  return answer;
}

}  // namespace tessaloran::os
