// Every line the simulator prints, each format written here and nowhere
// else: other tools and the golden tests parse these lines, so a change to
// one is a change to a contract.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "SimulatedPlatform.h"

namespace tessaloran::sim {

// boot -> STATUS registered=LIST get=G set=S
// boot -> not-started missing=LIST get=G set=S   (the driver's depex never held)
std::string BootLine(const BootReport& report);

// smi 0xFN arg=0xAAAAAAAA result=0xRRRRRRRR -> STATUS result=0xRRRRRRRR get=G set=S
// smi 0xFN arg=0xAAAAAAAA result=0xRRRRRRRR -> unregistered
// An smi or comm line, built in place: a scenario prints one for every call
// it makes, and each part of it has a bound, so that a fixed buffer holds
// the longest and no part needs a string of its own.
class CallLine {
 public:
  CallLine(std::string_view kind, UINTN function, UINT32 argument, UINT32 entryResult);

  // Inline, so that a literal's copy is a few moves of a size known when
  // compiling rather than a call to memmove.
  CallLine& operator<<(std::string_view text) {
    Reserve(text.size());
    std::memcpy(end_, text.data(), text.size());
    end_ += text.size();
    return *this;
  }
  CallLine& Hex(uint64_t value, int minDigits);
  CallLine& Status(EFI_STATUS status);
  // " result=0xRRRRRRRR get=G set=S"
  CallLine& Answer(UINT32 result, const VariableTraffic& traffic);

  // The line and its newline, ready to be written.
  std::string_view Line();

 private:
  static constexpr size_t kCapacity = 256;

  // Throws std::length_error when `size` more characters would not fit;
  // one place is kept for the newline.
  void Reserve(size_t size) const {
    if (size >= static_cast<size_t>(text_ + kCapacity - end_)) throw std::length_error("call line over its bound");
  }

  char text_[kCapacity] = {};
  char* end_ = text_;
};

CallLine SmiLine(UINTN function, UINT32 argument, UINT32 entryResult, const SmiReport& report);

// comm 0xFN arg=0xAAAAAAAA result=0xRRRRRRRR in WHERE -> STATUS call=STATUS result=0xRRRRRRRR get=G set=S
// comm 0xFN arg=0xAAAAAAAA result=0xRRRRRRRR in WHERE -> STATUS no answer
CallLine CommLine(UINTN function, UINT32 argument, UINT32 entryResult, CommunicationMemory memory,
                  const CommunicationReport& report);

// A CPU whose registers an SMI of another source answered, and the status
// it got in RBX.
struct SmiFromAnswer {
  size_t cpu = 0;
  EFI_STATUS status = EFI_SUCCESS;
};

// smi-from SOURCE -> answered=none get=G set=S
// smi-from SOURCE -> answered=CPU:STATUS,... get=G set=S
std::string SmiFromLine(SmiSource source, const std::vector<SmiFromAnswer>& answered, const VariableTraffic& traffic);

// record HEX attrs=0xAAAAAAAA | record missing
std::string RecordLine(const std::optional<Variable>& record);

// os-write record|status HEX attrs=0xAAAAAAAA -> STATUS
// os-delete record|status -> STATUS
std::string OsSetVariableLine(SimulatedPlatform::ServiceVariable which,
                              const std::optional<std::vector<uint8_t>>& bytes, UINT32 attributes, EFI_STATUS status);

// state enabled=E lock=L secondary=S key=0xKKKKKKKK
std::string StateLine(const ServiceState& state);
// state not-running: after a boot that did not start the driver, or whose
// entry point failed, so that no line of a loaded driver is shown for it.
std::string NotRunningStateLine();

// traffic get=G set=S flash=F
std::string TrafficLine(const VariableTraffic& traffic, unsigned flashWrites);

// tool ARGUMENTS -> STATUS: a run of the shell tool; the lines it printed
// follow as they are.
std::string ToolLine(const std::vector<std::string>& arguments, EFI_STATUS status);

// "# COMMAND": the demo's echo of the command whose output follows.
std::string EchoLine(std::string_view command);

// On standard error: "tessaloran-sim: SOURCE:LINE: MESSAGE", or without the
// line for an error about the source as a whole.
std::string DiagnosticLine(std::string_view source, std::optional<size_t> line, std::string_view message);

// On standard error, for a failure with no input place: "tessaloran-sim: MESSAGE".
std::string FailureLine(std::string_view message);

}  // namespace tessaloran::sim
