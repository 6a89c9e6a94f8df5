/*
 * Runs one calling command from port access to exit status. RunCall prepares the system in a fixed
 * order, raises the call with retries and hands the answer to Conclude, which prints it and maps
 * its outcome, status and result bits to an exit status. Failures go through FailWith, which
 * writes the message and passes the status back, so a caller can report and return in one
 * statement.
 */
#include <string>

#include "AnswerText.h"
#include "CallLock.h"
#include "Commands.h"
#include "ExitStatus.h"
#include "NumberText.h"

namespace tessaloran::os {

using number_text::HexNumber;
namespace {

constexpr const char* kProgram = "tessaloran-smi";
// How long a call waits for another caller's lock before it gives up.
constexpr std::chrono::milliseconds kLockWait{5000};

std::string Count(unsigned tries) { return std::to_string(tries) + (tries == 1 ? " SMI" : " SMIs"); }

void Report(unsigned cpu, const CallAnswer& answer, std::ostream& out, std::ostream& err) {
  out.flush();
  // Microseconds, printed as milliseconds with three decimals.
  auto micro = static_cast<uint64_t>(answer.lastSmiTime.count() / 1000);
  // Pads the fraction to three digits: 1005 microseconds has the remainder "5", gets two zeros and
  // prints as 1.005.
  std::string decimals = std::to_string(micro % 1000);
  std::string time = std::to_string(micro / 1000) + "." + std::string(3 - decimals.size(), '0') + decimals;
  err << kProgram << ": cpu " << cpu << ", " << Count(answer.tries) << " (" << answer.refusals << " refused, "
      << answer.noAnswers << " unanswered), last " << time << " ms\n";
}

// The answer line, and the exit status the answer means for this command.
int Conclude(const CallRequest& request, const CallAnswer& answer, UINT8 swSmi, std::ostream& out, std::ostream& err) {
  std::string function = "function " + HexNumber(request.call.function, 2);
  // Unanswered and refused calls return before the answer line, so standard output stays empty for
  // them; the values printed further down come from a call that was answered.
  if (answer.last.outcome == CallOutcome::kNoAnswer) {
    return FailWith(out, err, kExitNoAnswer,
                    function + ": no answer to " + Count(answer.tries) +
                        " (RBX kept the signature): no SMI function dispatcher at software SMI value " +
                        HexNumber(swSmi, 2) + ", or the SMI was lost");
  }
  if (answer.last.outcome == CallOutcome::kRefused) {
    std::string why = answer.last.status == kEfiAccessDenied ? "another CPU raised a call in the same SMI each time"
                                                             : "a handler was running each time";
    return FailWith(
        out, err, kExitRefused,
        function + ": " + EfiStatusName(answer.last.status) + " on all " + Count(answer.tries) + ": " + why);
  }
  UINT32 result = answer.last.result;
  EFI_STATUS status = answer.last.status;
  out << AnswerLine(request.call.function, result, status) << '\n';
  // The error status is checked before the result bits and for raw calls too, so a failed call
  // exits with kExitCallFailed whatever its bits say.
  if ((status & kErrorBit) != 0) {
    std::string why = status == kEfiNotFound      ? "no handler is registered for it"
                      : status == kEfiDeviceError ? "the driver could not read or write the record"
                                                  : "the call failed";
    return FailWith(out, err, kExitCallFailed, function + ": " + EfiStatusName(status) + ": " + why);
  }
  // raw reports the answer and leaves its bits to the caller.
  if (request.kind == CallKind::kRaw) return kExitDone;
  // Comes before the lock and unlock checks, so UNAVAILABLE decides the exit status even when
  // other bits are set with it.
  if ((result & SMI_RESULT_UNAVAILABLE) != 0) {
    return FailWith(out, err, kExitUnavailable, function + ": UNAVAILABLE: the security status did not read 1 at boot");
  }
  // The same bit means different things by command: LOCKED is a failure only for lock, while a
  // query that finds it set still ends with kExitDone.
  if (request.kind == CallKind::kLock && (result & SMI_RESULT_LOCKED) != 0) {
    return FailWith(out, err, kExitAlreadyLocked, "lock: the lock is already set; the key was kept");
  }
  if (request.kind == CallKind::kUnlock && (result & SMI_RESULT_NOT_LOCKED) != 0) {
    return FailWith(out, err, kExitNotLocked, "unlock: the lock is not set");
  }
  if (request.kind == CallKind::kUnlock && (result & SMI_RESULT_KEY_MISMATCH) != 0) {
    return FailWith(out, err, kExitKeyMismatch, "unlock: the key does not match the record's; the lock stays set");
  }
  return kExitDone;
}

}  // namespace

int FailWith(std::ostream& out, std::ostream& err, int status, const std::string& message) {
  // The answer line first, also where both streams go to one pipe.
  out.flush();
  err << kProgram << ": " << message << '\n';
  return status;
}

int RunCall(const CallRequest& request, const CallSettings& settings, CallerSystem& system, std::ostream& out,
            std::ostream& err) {
  // Port access and the CPU are settled before the lock is taken, so a caller that fails on either
  // never makes others wait.
  if (std::optional<std::string> why = system.GainPortAccess()) {
    return FailWith(out, err, kExitNoPrivilege, "raising an SMI needs root or CAP_SYS_RAWIO (" + *why + ")");
  }
  unsigned cpu = settings.cpuGiven ? settings.cpu : system.CurrentCpu();
  if (std::optional<std::string> why = system.PinToCpu(cpu)) return FailWith(out, err, kExitUsage, "--cpu: " + *why);
  std::string lockError;
  // Held until RunCall returns, so it covers every retry and the printing. Ending its scope
  // earlier would let another caller raise SMIs between the tries.
  std::optional<CallLock> lock = CallLock::Take(system.CallLockPath(), kLockWait, system, lockError);
  if (!lock) return FailWith(out, err, kExitBusy, lockError);

  RetryPolicy policy;
  policy.tries = settings.tries;
  CallAnswer answer = CallWithRetries(system, settings.swSmi, request.call, policy);
  // Conclude runs before Report so that the answer or error comes ahead of the verbose line, which
  // is printed for failed calls as well and leaves the exit status alone.
  int status = Conclude(request, answer, settings.swSmi, out, err);
  if (settings.verbose) Report(cpu, answer, out, err);
  return status;
}

}  // namespace tessaloran::os
