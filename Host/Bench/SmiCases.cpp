/*
 * Holds the table of bench cases and drives one case on a simulated platform. PrepareCase
 * configures and boots the platform and raises the steps that reach the case's state; a
 * MeasuredSmi is then constructed, raised and read; RestoreCase raises the steps that bring the
 * state back for another round. Preparation and restore steps go through platform.Smi whatever the
 * case's route, while the measured SMI takes that route itself. On a register route the call and
 * its answer travel in registers_, on the communication route in the platform's communication
 * region, with commSize_ as the length.
 */
#include "SmiCases.h"

#include <cstring>
#include <stdexcept>

extern "C" {
#include <TessaloranSmiFunctions.h>
}

namespace tessaloran::bench {
namespace {

// The numbers and answers callers use, from the package's public header.
constexpr UINTN kSetLock = SMI_FUNCTION_SET_LOCK;
constexpr UINTN kReleaseLock = SMI_FUNCTION_RELEASE_LOCK;
constexpr UINTN kQueryLock = SMI_FUNCTION_QUERY_LOCK;
constexpr UINTN kSetSecondary = SMI_FUNCTION_SET_SECONDARY_FLAG;
constexpr UINTN kClearSecondary = SMI_FUNCTION_CLEAR_SECONDARY_FLAG;

constexpr UINT32 kResultUnavailable = SMI_RESULT_UNAVAILABLE;
constexpr UINT32 kResultLocked = SMI_RESULT_LOCKED;
constexpr UINT32 kResultNotLocked = SMI_RESULT_NOT_LOCKED;
constexpr UINT32 kResultKeyMismatch = SMI_RESULT_KEY_MISMATCH;

// A key with every byte different, so that the permutation moves real bits.
constexpr UINT32 kKey = 0x12345678u;
// Has to differ from kKey: presented while kKey holds the lock, it must give a key mismatch on
// release and a refusal on a new lock.
constexpr UINT32 kOtherKey = 0xDEADBEEFu;

// Key 0 in the permuted form (Encoding 1), unlocked, secondary flag clear:
// the key of 0 is its own stored form.
const std::vector<uint8_t> kUnlockedRecord = {0x00, 0x00, 0x00, 0x00, 0x00, 0x01};

// Reads first, then writes. The cost report flags a case that goes above either number.
constexpr VariableTraffic kNone{0, 0};
constexpr VariableTraffic kReadOnly{1, 0};
constexpr VariableTraffic kUpdate{1, 1};
// Only a release with the matching key is granted a second read: {2, 1}, where a mismatch is {1,
// 0}.
constexpr VariableTraffic kCheckThenUpdate{2, 1};

// Rows follow SmiCase's field order, and a row that stops early takes the defaults: the APM root
// handler, one CPU, no I/O record. A restore list is needed wherever the measured SMI changes the
// state: 85-clear takes the lock, so without its release the next round would find the lock set.
// Cases that only answer or refuse leave it empty.
std::vector<SmiCase> BuildCases() {
  // Both carry kKey, so either one can undo the other in a prepare or restore list.
  const SmiStep lock{kSetLock, kKey};
  const SmiStep release{kReleaseLock, kKey};
  const SmiStep setSecondary{kSetSecondary, 0};
  const SmiStep clearSecondary{kClearSecondary, 0};
  return {
      {"85-clear", "0x85", "clear lock", true, {}, lock, {release}, 0, kUpdate},
      {"85-refused", "0x85", "lock already set", true, {lock}, {kSetLock, kOtherKey}, {}, kResultLocked, kNone},
      {"87-not-locked", "0x87", "clear lock", true, {}, release, {}, kResultNotLocked, kNone},
      {"87-mismatch",
       "0x87",
       "key mismatch",
       true,
       {lock},
       {kReleaseLock, kOtherKey},
       {},
       kResultKeyMismatch,
       kReadOnly},
      {"87-release", "0x87", "release", true, {lock}, release, {lock}, 0, kCheckThenUpdate},
      {"88-clear", "0x88", "clear lock", true, {}, {kQueryLock, 0}, {}, 0, kNone},
      {"88-locked", "0x88", "lock set", true, {lock}, {kQueryLock, 0}, {}, kResultLocked, kNone},
      {"8D-change", "0x8D", "flag clear: sets it", true, {}, setSecondary, {clearSecondary}, 0, kUpdate},
      {"8D-no-op", "0x8D", "flag already set", true, {setSecondary}, setSecondary, {}, 0, kNone},
      {"8E-change", "0x8E", "flag set: clears it", true, {setSecondary}, clearSecondary, {setSecondary}, 0, kUpdate},
      {"8E-no-op", "0x8E", "flag already clear", true, {}, clearSecondary, {}, 0, kNone},
      {"85-disabled", "0x85", "service disabled", false, {}, lock, {}, kResultUnavailable, kNone},
      {"87-disabled", "0x87", "service disabled", false, {}, release, {}, kResultUnavailable, kNone},
      {"88-disabled", "0x88", "service disabled", false, {}, {kQueryLock, 0}, {}, kResultUnavailable, kNone},
      {"8D-disabled", "0x8D", "service disabled", false, {}, setSecondary, {}, kResultUnavailable, kNone},
      {"8E-disabled", "0x8E", "service disabled", false, {}, clearSecondary, {}, kResultUnavailable, kNone},
      // The other ways into the dispatcher, for a function that writes and
      // one that answers from the held state.
      {"85-clear-swdispatch",
       "0x85",
       "clear lock; software SMI dispatch",
       true,
       {},
       lock,
       {release},
       0,
       kUpdate,
       SmiRoute::kSoftwareDispatch},
      {"88-locked-swdispatch",
       "0x88",
       "lock set; software SMI dispatch",
       true,
       {lock},
       {kQueryLock, 0},
       {},
       kResultLocked,
       kNone,
       SmiRoute::kSoftwareDispatch},
      // The root handler looks at every CPU's save state: the same query on a
      // larger platform, without and with the I/O record that names the
      // writer of the APM control port.
      {"88-locked-4cpus",
       "0x88",
       "lock set; 4 CPUs",
       true,
       {lock},
       {kQueryLock, 0},
       {},
       kResultLocked,
       kNone,
       SmiRoute::kApmRootHandler,
       4},
      {"88-locked-4cpus-io",
       "0x88",
       "lock set; 4 CPUs, I/O record",
       true,
       {lock},
       {kQueryLock, 0},
       {},
       kResultLocked,
       kNone,
       SmiRoute::kApmRootHandler,
       4,
       true},
      {"85-clear-comm",
       "0x85",
       "clear lock; communication buffer",
       true,
       {},
       lock,
       {release},
       0,
       kUpdate,
       SmiRoute::kCommunication},
      {"88-locked-comm",
       "0x88",
       "lock set; communication buffer",
       true,
       {lock},
       {kQueryLock, 0},
       {},
       kResultLocked,
       kNone,
       SmiRoute::kCommunication},
  };
}

// Stops the case at the first step that does not go through, since a measurement taken from a
// half-reached state would count a different path. It checks registration and status only.
void RaiseStep(SimulatedPlatform& platform, const SmiCase& smiCase, const SmiStep& step) {
  SmiReport report = platform.Smi(step.function, step.argument);
  if (!report.registered || report.status != EFI_SUCCESS) {
    throw std::runtime_error("case " + smiCase.id + ": a setup SMI was not answered with EFI_SUCCESS");
  }
}

}  // namespace

const std::vector<SmiCase>& SmiCases() {
  // Built on the first call and kept until the program ends, so references to a case stay valid.
  static const std::vector<SmiCase> cases = BuildCases();
  return cases;
}

void PrepareCase(SimulatedPlatform& platform, const SmiCase& smiCase) {
  // All settings are made before Boot(), so that the driver starts on the platform the case
  // describes. The communication route also runs without the software dispatch protocol.
  platform.SetSoftwareSmiDispatchPresent(smiCase.route == SmiRoute::kSoftwareDispatch);
  platform.SetCpuCount(smiCase.cpus);
  platform.SetIoRecordsSaved(smiCase.ioRecords);
  // The status variable is a single byte: 1 when the case is enabled, 0 when it is not.
  platform.SetSecurityStatus(std::vector<uint8_t>{smiCase.enabled ? uint8_t{1} : uint8_t{0}});
  platform.SetRecord(kUnlockedRecord);
  if (platform.Boot().status != EFI_SUCCESS) throw std::runtime_error("case " + smiCase.id + ": the boot failed");
  // The steps run in list order and need the booted driver. A throw here leaves the platform
  // partly prepared.
  for (const SmiStep& step : smiCase.prepare) RaiseStep(platform, smiCase, step);
}

void RestoreCase(SimulatedPlatform& platform, const SmiCase& smiCase) {
  for (const SmiStep& step : smiCase.restore) RaiseStep(platform, smiCase, step);
}

// Keeps references, so the platform and the case must outlive the object. The traffic snapshot is
// taken here, after the preparation, so that earlier reads and writes do not count; no other SMI
// should come between construction and Answer().
MeasuredSmi::MeasuredSmi(SimulatedPlatform& platform, const SmiCase& smiCase)
    : platform_(platform), case_(smiCase), before_(platform.Store().Traffic()) {
  // Both register routes load the same registers. Which of them the SMI takes was settled by
  // PrepareCase, before the boot.
  if (case_.route != SmiRoute::kCommunication) {
    registers_ = SmiFunctionCallRegisters(case_.measured.function, case_.measured.argument, 0);
    return;
  }
  EFI_MM_COMMUNICATE_HEADER header{};
  header.HeaderGuid = kSmiFunctionCommunicationGuid;
  // Counts the payload alone, without the header; commSize_ below covers both.
  header.MessageLength = sizeof(SMI_FUNCTION_COMMUNICATE);
  SMI_FUNCTION_COMMUNICATE call{};
  call.FunctionNumber = case_.measured.function;
  call.Parameters.Argument = case_.measured.argument;
  auto* buffer = static_cast<uint8_t*>(platform_.Memory().CommunicationRegion());
  // The payload follows at kHeaderSize, not at sizeof header, which may include the trailing data
  // member and padding.
  std::memcpy(buffer, &header, MmCommunication::kHeaderSize);
  std::memcpy(buffer + MmCommunication::kHeaderSize, &call, sizeof call);
  commSize_ = MmCommunication::kHeaderSize + sizeof call;
}

// Does nothing but the SMI, because callers measure around this call. Raise once per object: on a
// register route the returned registers replace the call's.
void MeasuredSmi::Raise() {
  if (case_.route == SmiRoute::kCommunication) {
    // The communication status is kept in rbx, where the register routes leave theirs. The size
    // goes in by pointer, so that Answer() can check what came back.
    registers_.rbx = platform_.Communicate(platform_.Memory().CommunicationRegion(), &commSize_);
  } else {
    registers_ = platform_.RaiseSoftwareSmi(platform_.CallingCpu(), registers_);
  }
}

// Call it before RestoreCase, whose own reads and writes would otherwise be part of the
// difference.
SmiReport MeasuredSmi::Answer() const {
  SmiReport report;
  report.traffic = platform_.Store().Traffic() - before_;
  if (case_.route == SmiRoute::kCommunication) {
    SMI_FUNCTION_COMMUNICATE call{};
    // A failed communication or an answer of another length has no result to read, so only the
    // traffic is filled in and the other fields keep SmiReport's defaults.
    if (registers_.rbx != EFI_SUCCESS || commSize_ != MmCommunication::kHeaderSize + sizeof call) return report;
    std::memcpy(&call,
                static_cast<const uint8_t*>(platform_.Memory().CommunicationRegion()) + MmCommunication::kHeaderSize,
                sizeof call);
    // This is the function's own status, separate from the communication status tested above.
    report.status = call.ReturnStatus;
    report.result = call.Parameters.Result;
  } else {
    report.status = registers_.rbx;
    // The result is 32 bits wide; the upper half of RAX is dropped.
    report.result = static_cast<UINT32>(registers_.rax);
  }
  // Any other status, errors included, means that something took the call.
  report.registered = report.status != EFI_NOT_FOUND;
  return report;
}

}  // namespace tessaloran::bench
