// The rules by which upstream's variable service (MdeModulePkg's variable
// driver as its SMM instance runs it, with VarCheckLib and, when the
// platform has one, SecurityPkg's AuthVariableLib) answers GetVariable and
// SetVariable, decided apart from where the variables are kept. Statuses,
// their order and the size limits are upstream's; see VariableService.h for
// what the simulation leaves out on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VariableStorage.h"

namespace tessaloran {

// The attribute bits the rules judge beyond the three access bits.
inline constexpr UINT32 kVariableHardwareErrorRecord = EFI_VARIABLE_HARDWARE_ERROR_RECORD;
inline constexpr UINT32 kVariableAuthenticatedWriteAccess = EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS;  // deprecated
inline constexpr UINT32 kVariableTimeBasedAuthenticatedWriteAccess = EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS;
inline constexpr UINT32 kVariableAppendWrite = EFI_VARIABLE_APPEND_WRITE;
// The bits SetVariable accepts; the deprecated counter-based bit is judged
// on its own.
inline constexpr UINT32 kVariableAttributesMask = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS |
                                                  EFI_VARIABLE_RUNTIME_ACCESS | kVariableHardwareErrorRecord |
                                                  kVariableTimeBasedAuthenticatedWriteAccess | kVariableAppendWrite;

// Variable header sizes of the two store formats: the authenticated one adds
// a monotonic count, a time stamp and a public key index.
inline constexpr size_t kVariableHeaderSize = 32;
inline constexpr size_t kAuthenticatedVariableHeaderSize = 60;

// Before ExitBootServices, or after it (upstream's mAtRuntime).
enum class VariablePhase { kBootServices, kRuntime };

// What upstream takes from the platform's PCDs and libraries, at upstream's
// defaults (MdeModulePkg.dec), in the authenticated store format that
// OVMF's variable stores use.
struct VariableServiceSettings {
  UINT32 maxVariableSize = 0x400;                // PcdMaxVariableSize
  UINT32 maxAuthVariableSize = 0;                // PcdMaxAuthVariableSize; 0: PcdMaxVariableSize
  UINT32 maxVolatileVariableSize = 0;            // PcdMaxVolatileVariableSize; 0: PcdMaxVariableSize
  UINT32 hwErrStorageSize = 0;                   // PcdHwErrStorageSize; 0: no hardware error records
  UINT32 maxHardwareErrorVariableSize = 0x8000;  // PcdMaxHardwareErrorVariableSize
  bool authenticatedFormat = true;               // the NV store's variable header format
  bool authVariableLib = true;                   // SecurityPkg's AuthVariableLib (false: AuthVariableLibNull)
};

// What a SetVariable call that passed its pointer checks comes to.
struct SetDecision {
  enum class Action {
    kRefuse,   // answer `status`, change nothing
    kNothing,  // answer EFI_SUCCESS without touching the storage
    kDelete,   // delete the variable
    kWrite,    // store `variable`
  };
  Action action = Action::kRefuse;
  EFI_STATUS status = EFI_SUCCESS;
  Variable variable;
};

// VarCheckLib's verdict on a write of this payload (the data less any
// authentication descriptor), asked where upstream asks it: after the
// attribute and size checks, before the variable as it stands is looked at.
using SetVariableCheck = std::function<EFI_STATUS(UINT32 attributes, const std::vector<uint8_t>& payload)>;

// SetVariable(name, attributes, data) on a store in which the variable
// stands as `existing` (found whatever its runtime access); `check`, when
// given, is VarCheckLib's.
SetDecision DecideSetVariable(std::u16string_view name, UINT32 attributes, const std::vector<uint8_t>& data,
                              const std::optional<Variable>& existing, VariablePhase phase,
                              const VariableServiceSettings& settings, const SetVariableCheck& check = {});

// Whether GetVariable sees the variable: after ExitBootServices only
// variables with runtime access are found.
bool VisibleToGetVariable(const Variable& variable, VariablePhase phase);

// Why upstream's store could never hold this variable (no data, no
// attributes, or the append bit, which is never stored); nullopt when it can.
std::optional<std::string> WhyUpstreamCannotHold(const Variable& variable);

// StrSize: the name's bytes with its terminating NUL.
size_t NameSize(std::u16string_view name);

}  // namespace tessaloran
