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
// An smi or comm line, built in place where the caller will write it from:
// a scenario prints one for every call it makes, and each part of it has a
// bound, so that kCapacity characters hold the longest line and no part
// needs a string of its own or a check of the room left.
class CallLine {
 public:
  // The text of each varying part of the last call line, kept by the
  // caller from line to line. The lines of a scenario mostly repeat them
  // (the same function, arguments of zero, the same answer), and a part the
  // same as in the line before is copied from it instead of written anew.
  class Parts {
   private:
    friend class CallLine;
    enum Place : size_t { kFunction, kArgument, kEntryResult, kStatus, kCallStatus, kResult, kGets, kSets, kPlaces };
    struct Text {
      uint64_t value = 0;
      bool valid = false;
      uint8_t size = 0;
      char text[32] = {};  // room for the longest part, a status
    };
    Text places_[kPlaces];
  };

  // Room for the longest line and its newline.
  static constexpr size_t kCapacity = 256;

  // Starts "KIND 0xFN arg=0xAAAAAAAA result=0xRRRRRRRR" at `text`, which has
  // room for kCapacity characters.
  template <size_t kSize>
  CallLine(char* text, Parts& parts, const char (&kind)[kSize], UINTN function, UINT32 argument, UINT32 entryResult)
      : end_(text), text_(text), parts_(parts) {
    *this << kind;
    Call(function, argument, entryResult);
  }

  // The fixed parts are literals, whose copies inline to a few moves of a
  // size known when compiling.
  template <size_t kSize>
  CallLine& operator<<(const char (&literal)[kSize]) {
    std::memcpy(end_, literal, kSize - 1);
    end_ += kSize - 1;
    return *this;
  }
  // The status an SMI or Communicate returned, and a comm call's own.
  CallLine& Status(EFI_STATUS status) { return Put(Parts::kStatus, status); }
  CallLine& CallStatus(EFI_STATUS status) { return Put(Parts::kCallStatus, status); }
  // " result=0xRRRRRRRR get=G set=S"
  CallLine& Answer(UINT32 result, const VariableTraffic& traffic);

  // The line and its newline, ready to be written.
  std::string_view Line();

 private:
  void Call(UINTN function, UINT32 argument, UINT32 entryResult);
  // A part's text for `value`: function numbers in hex with at least two
  // digits, 32-bit words in eight, statuses by name, counts in decimal.
  // Inline for the copy of a repeated part, which is a few moves.
  CallLine& Put(Parts::Place place, uint64_t value) {
    Parts::Text& text = parts_.places_[place];
    if (!text.valid || text.value != value) Write(text, place, value);
    // A whole place's room, of which the line keeps the text: a copy of a
    // fixed size.
    std::memcpy(end_, text.text, sizeof text.text);
    end_ += text.size;
    return *this;
  }
  // The text of a part that is not its place's last.
  static void Write(Parts::Text& text, Parts::Place place, uint64_t value);

  char* end_;
  char* const text_;
  Parts& parts_;
};

CallLine& SmiLine(CallLine& line, const SmiReport& report);

// comm 0xFN arg=0xAAAAAAAA result=0xRRRRRRRR in WHERE -> STATUS call=STATUS result=0xRRRRRRRR get=G set=S
// comm 0xFN arg=0xAAAAAAAA result=0xRRRRRRRR in WHERE -> STATUS no answer
CallLine& CommLine(CallLine& line, CommunicationMemory memory, const CommunicationReport& report);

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
