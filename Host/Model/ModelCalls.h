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
// A variable service without EDKII_SMM_VAR_CHECK_PROTOCOL starts the
// driver all the same, which then cannot protect the record.
struct BootCall {
  bool dispatcherPresent = true;
  bool variableServicePresent = true;
  bool depexIgnored = false;
  bool varCheckPresent = true;
};

// The OS loader's ExitBootServices: the store answers as at OS runtime
// until the next boot.
struct ExitBootServicesCall {};

// How software raises the call, as the SMI function dispatcher sees it: by
// the register convention from one of the platform's CPUs, or through an MM
// communication buffer. The default is a well-formed call from the BSP;
// DispatcherServes (ReferenceModel.h) tells which entries reach a handler.
struct SmiEntry {
  enum class Way : uint8_t { kRegisters, kCommunication };
  enum class Memory : uint8_t { kRegion, kRuntimeServicesData, kBootServicesData };

  Way way = Way::kRegisters;
  // The register convention.
  unsigned cpu = 0;                             // the calling CPU
  uint8_t swSmiValue = kSmiFunctionSwSmiValue;  // AL, and the byte written to the APM control port
  uint64_t raxHighBits = 0;                     // RAX bits 63:8, which the convention ignores
  bool signature = true;                        // RBX holds the call signature
  uint64_t otherRbx = 0;                        // RBX when it does not
  bool secondCaller = false;                    // another CPU raises a well-formed call in the same SMI
  // The communication buffer.
  Memory memory = Memory::kRegion;
  bool callGuid = true;                            // HeaderGuid is the SMI function call's
  uint64_t payloadSize = kCommunicatePayloadSize;  // the communication's size less the header
};

// Software raising an SMI for a function number; written {function,
// argument, result} for a well-formed call from the BSP.
struct SmiCall {
  SmiCall() = default;
  SmiCall(uint64_t function, uint32_t argument, uint32_t result, const SmiEntry& entry = {})
      : function(function), argument(argument), result(result), entry(entry) {}

  uint64_t function = 0;
  uint32_t argument = 0;
  uint32_t result = 0;
  SmiEntry entry;
};

// Another platform component writing or deleting one of the variables.
struct PutStatusCall {
  std::optional<std::vector<uint8_t>> bytes;
};
struct PutRecordCall {
  std::optional<std::vector<uint8_t>> bytes;
  uint32_t attributes = kUsualAttributes;
};

// The operating system (after ExitBootServices; a UEFI application before)
// writing or deleting one of the variables through the runtime services: an
// untrusted writer, held to every rule of the variable service, the
// variable check properties among them. No bytes deletes, with attributes 0
// and no data, as efivarfs does on unlink.
struct OsWriteCall {
  bool record = true;  // false: the security status
  std::optional<std::vector<uint8_t>> bytes;
  uint32_t attributes = kUsualAttributes;
};

// A new fault plan for one kind of store call; it replaces the old one.
struct PlanFaultsCall {
  StoreOperation operation = StoreOperation::kGet;
  unsigned count = 0;
  unsigned after = 0;
};

using Call =
    std::variant<BootCall, SmiCall, PutStatusCall, PutRecordCall, PlanFaultsCall, ExitBootServicesCall, OsWriteCall>;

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
  // held), an answered SMI's handler status, or the variable service's
  // answer to an OS write.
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
