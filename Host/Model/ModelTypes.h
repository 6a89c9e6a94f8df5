// The values the reference model reasons with: statuses, answers, the two
// variables as the store holds them, the store's fault plans and the
// driver's service state. Written out by value here, apart from the driver's
// header and the platform's, so that the model stands on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tessaloran::model {

using Status = uint64_t;

inline constexpr Status kErrorBit = 0x8000000000000000ull;
inline constexpr Status kSuccess = 0;
inline constexpr Status kInvalidParameter = kErrorBit | 2;
inline constexpr Status kUnsupported = kErrorBit | 3;
inline constexpr Status kBufferTooSmall = kErrorBit | 5;
inline constexpr Status kNotReady = kErrorBit | 6;
inline constexpr Status kDeviceError = kErrorBit | 7;
inline constexpr Status kWriteProtected = kErrorBit | 8;
inline constexpr Status kNotFound = kErrorBit | 14;
inline constexpr Status kNotStarted = kErrorBit | 19;
inline constexpr Status kSecurityViolation = kErrorBit | 26;

constexpr bool IsError(Status status) { return (status & kErrorBit) != 0; }

// Answers in the Result word.
inline constexpr uint32_t kAnswerUnavailable = 0x80000000u;
inline constexpr uint32_t kAnswerLocked = 0x40000000u;
inline constexpr uint32_t kAnswerNotLocked = 0x20000000u;
inline constexpr uint32_t kAnswerKeyMismatch = 0x10000000u;

// The software SMI functions the driver offers, in the order it registers them.
inline constexpr uint64_t kSetLockFunction = 0x85;
inline constexpr uint64_t kReleaseLockFunction = 0x87;
inline constexpr uint64_t kQueryLockFunction = 0x88;
inline constexpr uint64_t kSetSecondaryFunction = 0x8D;
inline constexpr uint64_t kClearSecondaryFunction = 0x8E;
inline const std::vector<uint64_t> kOfferedFunctions = {kSetLockFunction, kReleaseLockFunction, kQueryLockFunction,
                                                        kSetSecondaryFunction, kClearSecondaryFunction};

// The dispatcher's calling convention: the software SMI value a call writes
// to the APM control port, and the size of a communication buffer's payload
// (function number, call status, parameter block).
inline constexpr uint8_t kSmiFunctionSwSmiValue = 0xE6;
inline constexpr uint64_t kCommunicatePayloadSize = 24;

// How much of each variable the driver asks for.
inline constexpr size_t kStatusReadSize = 1;
inline constexpr size_t kRecordReadSize = 6;
// The fewest record bytes the driver takes as a record: the key and Flags. A
// shorter record could not carry the lock flag or the whole key back to the
// store, so reading it counts as a failed read.
inline constexpr size_t kRecordMinimumSize = 5;

// Record bytes: the key, then Flags, then Encoding.
inline constexpr size_t kKeyBytes = 4;
inline constexpr size_t kFlagsAt = 4;
inline constexpr size_t kEncodingAt = 5;
inline constexpr uint8_t kLockedBit = 0x01;
inline constexpr uint8_t kSecondaryBit = 0x02;
inline constexpr uint8_t kPermutedEncoding = 1;

// A whole record's six bytes, the key already in its stored form.
inline std::vector<uint8_t> RecordBytes(uint32_t storedKey, uint8_t flags, uint8_t encoding) {
  return {static_cast<uint8_t>(storedKey),
          static_cast<uint8_t>(storedKey >> 8),
          static_cast<uint8_t>(storedKey >> 16),
          static_cast<uint8_t>(storedKey >> 24),
          flags,
          encoding};
}

inline constexpr uint32_t kUsualAttributes = 0x7;  // non-volatile, boot-service and runtime access
inline constexpr uint32_t kNonVolatile = 0x1;
inline constexpr uint32_t kBootServiceAccess = 0x2;
inline constexpr uint32_t kRuntimeAccess = 0x4;

struct StoredVariable {
  uint32_t attributes = kUsualAttributes;
  std::vector<uint8_t> bytes;

  bool operator==(const StoredVariable& other) const { return attributes == other.attributes && bytes == other.bytes; }
  bool operator!=(const StoredVariable& other) const { return !(*this == other); }
};

// One kind of call's fault plan: once `after` calls of that kind have
// succeeded, the next `count` calls fail with a device error. Calls that fail
// for another reason (a missing variable, a short buffer) do not count as
// successes.
struct FaultPlan {
  unsigned after = 0;
  unsigned count = 0;
};

enum class StoreOperation { kGet, kSet };

struct StoreModel {
  std::optional<StoredVariable> securityStatus;
  std::optional<StoredVariable> record;
  FaultPlan getFaults;
  FaultPlan setFaults;
  // After ExitBootServices, until the next boot.
  bool atRuntime = false;
  // The variable driver's End of DXE, from which its checks apply, and
  // whether the record is read-only to untrusted writers (the driver loaded
  // it and the variable check protocol took the property); both until the
  // next reset.
  bool endOfDxe = false;
  bool recordReadOnly = false;
};

struct ServiceModel {
  bool enabled = false;
  bool locked = false;
  bool secondary = false;
  uint32_t key = 0;  // plain, byte i holding bits 8i..8i+7

  bool operator==(const ServiceModel& other) const {
    return enabled == other.enabled && locked == other.locked && secondary == other.secondary && key == other.key;
  }
  bool operator!=(const ServiceModel& other) const { return !(*this == other); }
};

// Everything that carries over from one call to the next.
struct World {
  StoreModel store;
  ServiceModel service;
  std::vector<uint64_t> registered;  // function numbers the dispatcher holds, in order
};

}  // namespace tessaloran::model
