#include "VariableRules.h"

#include "StoredVariable.h"

namespace tessaloran {
namespace {

constexpr UINT32 kAccessBits = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 kAuthenticatedBits = kVariableTimeBasedAuthenticatedWriteAccess | kVariableAuthenticatedWriteAccess;

// EFI_VARIABLE_AUTHENTICATION_2: an EFI_TIME (16 bytes), then a
// WIN_CERTIFICATE_UEFI_GUID whose header's dwLength covers the certificate;
// the payload follows it.
constexpr size_t kAuthInfo2At = 16;
constexpr size_t kAuthInfo2CertDataAt = kAuthInfo2At + 24;
constexpr UINT32 kWinCertificateUefiGuidCertDataAt = 24;

using Action = SetDecision::Action;

SetDecision Refuse(EFI_STATUS status) { return {Action::kRefuse, status, {}}; }

constexpr size_t PadSize(size_t size) { return (4 - size % 4) % 4; }

// Time-based authenticated data must at least hold a well-formed
// descriptor; returns the payload's size, or nullopt when it does not.
std::optional<size_t> TimeBasedPayloadSize(const std::vector<uint8_t>& data) {
  if (data.size() < kAuthInfo2CertDataAt) return std::nullopt;
  UINT32 length = 0;
  for (size_t i = 0; i < 4; ++i) length |= UINT32{data[kAuthInfo2At + i]} << (8 * i);
  if (length > data.size() - kAuthInfo2At || length < kWinCertificateUefiGuidCertDataAt) return std::nullopt;
  return data.size() - kAuthInfo2At - length;
}

size_t HeaderSize(const VariableServiceSettings& settings) {
  return settings.authenticatedFormat ? kAuthenticatedVariableHeaderSize : kVariableHeaderSize;
}

// The largest whole variable (header, name and data) for these attributes.
size_t LargestVariable(UINT32 attributes, const VariableServiceSettings& settings) {
  UINT32 largest = settings.maxVariableSize;
  if ((attributes & kVariableHardwareErrorRecord) != 0) {
    largest = settings.maxHardwareErrorVariableSize;
  } else if ((attributes & kAuthenticatedBits) != 0) {
    largest = settings.maxAuthVariableSize != 0 ? settings.maxAuthVariableSize : settings.maxVariableSize;
  } else if ((attributes & EFI_VARIABLE_NON_VOLATILE) == 0) {
    largest = settings.maxVolatileVariableSize != 0 ? settings.maxVolatileVariableSize : settings.maxVariableSize;
  }
  return largest;
}

// The attribute checks that come before the store is consulted.
std::optional<EFI_STATUS> CheckAttributes(UINT32 attributes, const VariableServiceSettings& settings) {
  bool counterBased = (attributes & kVariableAuthenticatedWriteAccess) != 0;
  if ((attributes & ~(kVariableAttributesMask | kVariableAuthenticatedWriteAccess)) != 0) {
    return EFI_INVALID_PARAMETER;
  }
  // Runtime access needs boot-service access too, and non-volatile alone
  // gives no access at all.
  if ((attributes & kAccessBits) == EFI_VARIABLE_RUNTIME_ACCESS ||
      (attributes & kVariableAttributesMask) == EFI_VARIABLE_NON_VOLATILE) {
    return counterBased ? EFI_UNSUPPORTED : EFI_INVALID_PARAMETER;
  }
  if ((attributes & kAuthenticatedBits) != 0) {
    if (!settings.authVariableLib) return EFI_INVALID_PARAMETER;
  } else if ((attributes & kVariableHardwareErrorRecord) != 0 && settings.hwErrStorageSize == 0) {
    return EFI_INVALID_PARAMETER;
  }
  if ((attributes & kAuthenticatedBits) == kAuthenticatedBits) return EFI_UNSUPPORTED;
  return std::nullopt;
}

// UpdateVariable for a variable that exists.
SetDecision UpdateExisting(std::u16string_view name, UINT32 attributes, const std::vector<uint8_t>& payload,
                           const Variable& existing, VariablePhase phase, const VariableServiceSettings& settings) {
  bool append = (attributes & kVariableAppendWrite) != 0;
  // At runtime the volatile store is read-only.
  if (phase == VariablePhase::kRuntime && (existing.attributes & EFI_VARIABLE_NON_VOLATILE) == 0) {
    return Refuse(EFI_WRITE_PROTECTED);
  }
  if ((!append && payload.empty()) || (attributes & kAccessBits) == 0) return {Action::kDelete, EFI_SUCCESS, {}};
  // The same data again is answered without a write.
  if (!append && payload == existing.data) return {Action::kNothing, EFI_SUCCESS, {}};

  Variable updated{attributes & ~kVariableAppendWrite, payload};
  if (append) {
    size_t dataOffset = HeaderSize(settings) + NameSize(name) + PadSize(NameSize(name));
    size_t largest = LargestVariable(attributes, settings);
    if (largest < dataOffset || existing.data.size() + payload.size() > largest - dataOffset) {
      return Refuse(EFI_INVALID_PARAMETER);
    }
    updated.data = existing.data;
    updated.data.insert(updated.data.end(), payload.begin(), payload.end());
  }
  return {Action::kWrite, EFI_SUCCESS, std::move(updated)};
}

// UpdateVariable for a variable that does not exist yet.
SetDecision Create(UINT32 attributes, const std::vector<uint8_t>& payload, VariablePhase phase) {
  if (payload.empty() && (attributes & kVariableAppendWrite) != 0) return {Action::kNothing, EFI_SUCCESS, {}};
  // Nothing to delete.
  if (payload.empty() || (attributes & kAccessBits) == 0) return Refuse(EFI_NOT_FOUND);
  // Only non-volatile variables with runtime access are created at runtime.
  if (phase == VariablePhase::kRuntime &&
      ((attributes & EFI_VARIABLE_RUNTIME_ACCESS) == 0 || (attributes & EFI_VARIABLE_NON_VOLATILE) == 0)) {
    return Refuse(EFI_INVALID_PARAMETER);
  }
  return {Action::kWrite, EFI_SUCCESS, Variable{attributes & ~kVariableAppendWrite, payload}};
}

}  // namespace

size_t NameSize(std::u16string_view name) { return (name.size() + 1) * sizeof(char16_t); }

SetDecision DecideSetVariable(std::u16string_view name, UINT32 attributes, const std::vector<uint8_t>& data,
                              const std::optional<Variable>& existing, VariablePhase phase,
                              const VariableServiceSettings& settings, const SetVariableCheck& check) {
  if (std::optional<EFI_STATUS> refused = CheckAttributes(attributes, settings)) return Refuse(*refused);

  std::vector<uint8_t> payload = data;
  if ((attributes & kVariableAuthenticatedWriteAccess) != 0) {
    // Counter-based writes are refused unless their data is exactly one
    // descriptor, and AuthVariableLib refuses those too, later.
    constexpr size_t kAuthInfoSize = 8 + 24 + 16 + 256 + 256;
    if (data.size() != kAuthInfoSize) return Refuse(EFI_UNSUPPORTED);
    payload.clear();
  } else if ((attributes & kVariableTimeBasedAuthenticatedWriteAccess) != 0) {
    std::optional<size_t> size = TimeBasedPayloadSize(data);
    if (!size) return Refuse(EFI_SECURITY_VIOLATION);
    payload.erase(payload.begin(), payload.end() - static_cast<std::ptrdiff_t>(*size));
  }

  // Name, data and header must fit the largest variable.
  size_t largest = LargestVariable(attributes, settings);
  if (largest < HeaderSize(settings) || NameSize(name) + payload.size() > largest - HeaderSize(settings)) {
    return Refuse(EFI_INVALID_PARAMETER);
  }

  if (check) {
    if (EFI_STATUS status = check(attributes, payload); EFI_ERROR(status)) return Refuse(status);
  }

  if (existing) {
    if ((existing->attributes & EFI_VARIABLE_RUNTIME_ACCESS) == 0 && phase == VariablePhase::kRuntime) {
      return Refuse(EFI_WRITE_PROTECTED);
    }
    // A variable keeps its attributes: only a deletion (no attributes) or
    // an append may name other ones.
    if (attributes != 0 && (attributes & ~kVariableAppendWrite) != existing->attributes) {
      return Refuse(EFI_INVALID_PARAMETER);
    }
  }

  if (settings.authVariableLib) {
    // AuthVariableLib verifies signed writes; none reaches the simulated
    // store with a signature it could accept.
    if ((attributes & kVariableAuthenticatedWriteAccess) != 0) return Refuse(EFI_UNSUPPORTED);
    if ((attributes & kVariableTimeBasedAuthenticatedWriteAccess) != 0) return Refuse(EFI_SECURITY_VIOLATION);
  }

  return existing ? UpdateExisting(name, attributes, payload, *existing, phase, settings)
                  : Create(attributes, payload, phase);
}

bool VisibleToGetVariable(const Variable& variable, VariablePhase phase) {
  return phase == VariablePhase::kBootServices || (variable.attributes & EFI_VARIABLE_RUNTIME_ACCESS) != 0;
}

std::optional<std::string> WhyUpstreamCannotHold(const Variable& variable) {
  return storage::WhyNoStoreHolds(variable.attributes, variable.data.size());
}

}  // namespace tessaloran
