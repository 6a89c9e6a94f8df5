// What tessaloran-smi's commands do once the command line is read: a call
// (query, lock, unlock, secondary, raw) and the record. Each prints its
// answer on `out` and at most one error line on `err`, and returns the exit
// status (ExitStatus.h).
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "CallerSystem.h"
#include "SmiCall.h"

namespace tessaloran::os {

// What a calling command asks for, and how its answer is read.
enum class CallKind { kQuery, kLock, kUnlock, kSecondary, kRaw };

struct CallRequest {
  CallKind kind = CallKind::kRaw;
  SmiCall call;
};

struct CallSettings {
  bool cpuGiven = false;  // --cpu: else the CPU the program runs on
  unsigned cpu = 0;
  UINT8 swSmi = kDefaultSwSmiValue;
  unsigned tries = RetryPolicy{}.tries;
  bool verbose = false;  // the CPU, the SMIs and the last SMI's time on `err`
};

// Prints "tessaloran-smi: MESSAGE" on `err`, after what `out` holds.
int FailWith(std::ostream& out, std::ostream& err, int status, const std::string& message);

// Gains the port, pins the CPU, takes the machine's call lock, raises the
// call with retries and prints its answer.
int RunCall(const CallRequest& request, const CallSettings& settings, CallerSystem& system, std::ostream& out,
            std::ostream& err);

// Reads and prints both variables from efivarfs at `root`.
int RunRecord(const std::filesystem::path& root, bool showKey, std::ostream& out, std::ostream& err);

}  // namespace tessaloran::os
