// What can happen to the platform, one call at a time, and what the model
// says comes of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ModelTypes.h"

namespace tessaloran::model {

// A platform reset and the SMM driver dispatch. The driver's depex names
// both of its protocols: a platform that honours it never starts the driver
// without either; one that loads the driver regardless of its depex leaves
// the entry point's own lookups to meet the missing protocol.
struct BootCall {
  bool dispatcherPresent = true;
  bool variableServicePresent = true;
  bool depexIgnored = false;
};

// The OS loader's ExitBootServices: the store answers as at OS runtime
// until the next boot.
struct ExitBootServicesCall {};

// Software raising an SMI for a function number.
struct SmiCall {
  uint64_t function = 0;
  uint32_t argument = 0;
  uint32_t result = 0;
};

// Another platform component writing or deleting one of the variables.
struct PutStatusCall {
  std::optional<std::vector<uint8_t>> bytes;
};
struct PutRecordCall {
  std::optional<std::vector<uint8_t>> bytes;
  uint32_t attributes = kUsualAttributes;
};

// A new fault plan for one kind of store call; it replaces the old one.
struct PlanFaultsCall {
  StoreOperation operation = StoreOperation::kGet;
  unsigned count = 0;
  unsigned after = 0;
};

using Call = std::variant<BootCall, SmiCall, PutStatusCall, PutRecordCall, PlanFaultsCall, ExitBootServicesCall>;

// A write as it reached the store.
struct WriteSeen {
  uint32_t attributes = 0;
  std::vector<uint8_t> bytes;
  Status status = kSuccess;

  bool operator==(const WriteSeen& other) const {
    return attributes == other.attributes && bytes == other.bytes && status == other.status;
  }
  bool operator!=(const WriteSeen& other) const { return !(*this == other); }
};

struct Outcome {
  World after;
  // A boot's image status (kNotStarted when the driver's depex never
  // held), or an answered SMI's handler status.
  Status status = kSuccess;
  // Boot only, when not started: the protocols the depex waits for, by the
  // names the module's .inf gives them, in its order.
  std::vector<std::string> waitingFor;
  // SMI only: whether a handler was registered, and the Result word it left.
  bool answered = false;
  uint32_t result = 0;
  unsigned gets = 0;
  unsigned sets = 0;
  unsigned flashWrites = 0;       // writes that changed the non-volatile store
  std::vector<WriteSeen> writes;  // the driver's writes, in order
};

}  // namespace tessaloran::model
