// One SMI function call by the register convention, as an operating system
// makes it: the registers loaded, the SMI raised, the registers read back
// and told apart (answered, refused, not answered), and a bounded retry of
// the calls that no handler ran for.
#pragma once

#include <chrono>
#include <cstdint>

#include "CallerSystem.h"
#include "PackageHeaders.h"
#include "RaiseSmiCall.h"

namespace tessaloran::os {

struct SmiCall {
  UINT64 function = 0;
  UINT32 argument = 0;
  UINT32 result = 0;  // the incoming Result word
};

// What the registers say after one SMI.
enum class CallOutcome {
  kAnswered,  // a handler ran: RBX its status, RAX its Result
  kRefused,   // the dispatcher ran no handler (EFI_ACCESS_DENIED: another CPU
              // called in the same SMI; EFI_ALREADY_STARTED: a handler was
              // running): worth another try
  kNoAnswer,  // RBX still holds the signature: nothing answered (no
              // dispatcher, another software SMI value, or a lost SMI)
};

struct RaisedCall {
  CallOutcome outcome = CallOutcome::kNoAnswer;
  EFI_STATUS status = 0;  // RBX, unless kNoAnswer
  UINT32 result = 0;      // RAX bits 31:0, unless kNoAnswer
};

// The registers of `call` for the software SMI value `swSmi`.
SmiRegisters CallRegisters(UINT8 swSmi, const SmiCall& call);

// Reads the registers after the SMI.
RaisedCall ClassifyRegisters(const SmiRegisters& after);

struct RetryPolicy {
  unsigned tries = 5;  // at most this many SMIs for one call, 1 to 100
  std::chrono::microseconds firstBackoff{200};
};

struct CallAnswer {
  RaisedCall last;     // the last SMI's outcome
  unsigned tries = 0;  // SMIs raised
  unsigned refusals = 0;
  unsigned noAnswers = 0;
  std::chrono::nanoseconds lastSmiTime{0};  // the last SMI, OUT to the return
};

// Raises `call` until it is answered or `policy.tries` SMIs have been
// raised. A refusal waits before the next try, twice as long each time, with
// jitter so that two callers that collided do not collide again; an SMI
// nothing answered is tried again after the first backoff (no handler ran
// for either, so a retry cannot run a function twice).
CallAnswer CallWithRetries(CallerSystem& system, UINT8 swSmi, const SmiCall& call, const RetryPolicy& policy);

}  // namespace tessaloran::os
