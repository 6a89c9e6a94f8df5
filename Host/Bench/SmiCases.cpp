#include "SmiCases.h"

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
constexpr UINT32 kOtherKey = 0xDEADBEEFu;

// Key 0 in the permuted form (Encoding 1), unlocked, secondary flag clear:
// the key of 0 is its own stored form.
const std::vector<uint8_t> kUnlockedRecord = {0x00, 0x00, 0x00, 0x00, 0x00, 0x01};

constexpr VariableTraffic kNone{0, 0};
constexpr VariableTraffic kReadOnly{1, 0};
constexpr VariableTraffic kUpdate{1, 1};
constexpr VariableTraffic kCheckThenUpdate{2, 1};

std::vector<SmiCase> BuildCases() {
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
  };
}

void RaiseStep(SimulatedPlatform& platform, const SmiCase& smiCase, const SmiStep& step) {
  SmiReport report = platform.Smi(step.function, step.argument);
  if (!report.registered || report.status != EFI_SUCCESS) {
    throw std::runtime_error("case " + smiCase.id + ": a setup SMI was not answered with EFI_SUCCESS");
  }
}

}  // namespace

const std::vector<SmiCase>& SmiCases() {
  static const std::vector<SmiCase> cases = BuildCases();
  return cases;
}

void PrepareCase(SimulatedPlatform& platform, const SmiCase& smiCase) {
  platform.SetSecurityStatus(std::vector<uint8_t>{smiCase.enabled ? uint8_t{1} : uint8_t{0}});
  platform.SetRecord(kUnlockedRecord);
  if (platform.Boot().status != EFI_SUCCESS) throw std::runtime_error("case " + smiCase.id + ": the boot failed");
  for (const SmiStep& step : smiCase.prepare) RaiseStep(platform, smiCase, step);
}

void RestoreCase(SimulatedPlatform& platform, const SmiCase& smiCase) {
  for (const SmiStep& step : smiCase.restore) RaiseStep(platform, smiCase, step);
}

}  // namespace tessaloran::bench
