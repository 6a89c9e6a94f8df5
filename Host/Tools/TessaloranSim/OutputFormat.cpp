/*
 * Builds the simulator's output lines in two ways. An smi or comm line is appended piece by piece
 * into the caller's buffer by CallLine, which rewrites a varying part only when its value differs
 * from the one cached in Parts; Line then closes it with a newline. The other functions return a
 * std::string without a newline, so their caller has to add one. Comma-joined lists print none
 * when they are empty, and echoed commands, diagnostics and tool arguments pass through
 * DisplayText or DisplayField before they are printed.
 */
#include "OutputFormat.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "DisplayText.h"
#include "EfiStatusText.h"
#include "HexText.h"

namespace tessaloran::sim {
namespace {

// Function numbers are at least two digits wide, so every number of the
// driver's table reads as it does in firmware listings.
constexpr int kFunctionDigits = 2;

std::string Traffic(const VariableTraffic& traffic) {
  return "get=" + std::to_string(traffic.gets) + " set=" + std::to_string(traffic.sets);
}

// Keeps the vector's order: functions 1 and 0x82 give 0x01,0x82.
std::string RegisteredList(const std::vector<UINTN>& functions) {
  if (functions.empty()) return "none";
  std::string list;
  for (UINTN function : functions) {
    if (!list.empty()) list += ',';
    list += HexNumber(function, kFunctionDigits);
  }
  return list;
}

}  // namespace

// Every part of a call line has a bound: the longest line, a comm line in
// runtime memory with two statuses of the longest form, fits, with the room
// a part's copy takes past its text (a whole place's, 32 characters, of
// which all but one may be unused).
namespace {
// The numeric form of a status takes 30 characters, two fewer than a part's text holds.
constexpr size_t kLongestStatus = sizeof "EFI_STATUS(0x0123456789ABCDEF)" - 1;
constexpr size_t kLongestNumber = sizeof "0x0123456789ABCDEF" - 1;
constexpr size_t kLongestCount = 10;  // a 32-bit count in decimal
// The sum is 217 of the 256 characters: 185 of text, one newline and 31 for the full-size copy
// that runs past a part's text. CallLine checks no room at run time, so a longer literal or a new
// part has to be counted here.
static_assert(sizeof "comm " - 1 + kLongestNumber + sizeof " arg=0x01234567 result=0x01234567 in runtime -> " - 1 +
                  kLongestStatus + sizeof " call=" - 1 + kLongestStatus + sizeof " result=0x01234567 get=" - 1 +
                  kLongestCount + sizeof " set=" - 1 + kLongestCount + 1 + 31 <=
              CallLine::kCapacity);
}  // namespace

// The 0x belongs to the literals and not to the cached text. Function 0x82 with argument 5 gives "
// 0x82 arg=0x00000005 result=0x00000000".
void CallLine::Call(UINTN function, UINT32 argument, UINT32 entryResult) {
  *this << " 0x";
  Put(Parts::kFunction, function) << " arg=0x";
  Put(Parts::kArgument, argument) << " result=0x";
  Put(Parts::kEntryResult, entryResult);
}

// Refills one cached part when Put finds that its value changed. Bytes after the new size may
// remain from a longer earlier text; Put copies them too, but moves end_ by size alone, so the
// next piece or the newline lands on them.
void CallLine::Write(Parts::Text& text, Parts::Place place, uint64_t value) {
  static_assert(kLongestStatus <= sizeof text.text && kLongestNumber <= sizeof text.text);
  constexpr int kWordDigits = 8;
  char* end = text.text;
  switch (place) {
    case Parts::kFunction:
      end = WriteHexDigits(text.text, value, kFunctionDigits);
      break;
    case Parts::kArgument:
    case Parts::kEntryResult:
    case Parts::kResult:
      end = WriteHexDigits(text.text, value, kWordDigits);
      break;
    case Parts::kStatus:
    case Parts::kCallStatus: {
      std::string_view name = EfiStatusKnownName(value);
      // Declared outside the if because name becomes a view of it and is still read by the copy
      // below.
      std::string unknown;
      if (name.empty()) {
        unknown = EfiStatusName(value);
        name = unknown;
      }
      end = std::copy(name.begin(), name.end(), text.text);
      break;
    }
    case Parts::kGets:
    case Parts::kSets:
    // The number of places, not a part: no call passes it, and it is listed so that the switch
    // names each enumerator.
    case Parts::kPlaces:
      end = std::to_chars(std::begin(text.text), std::end(text.text), value).ptr;
      break;
  }
  text.value = value;
  // Tells a written text from the initial state: without it a first value of 0 would match the
  // default value and copy an empty text.
  text.valid = true;
  text.size = static_cast<uint8_t>(end - text.text);
}

CallLine& CallLine::Answer(UINT32 result, const VariableTraffic& traffic) {
  *this << " result=0x";
  Put(Parts::kResult, result) << " get=";
  Put(Parts::kGets, traffic.gets) << " set=";
  return Put(Parts::kSets, traffic.sets);
}

// Leaves end_ on the newline, so a second call returns the same line and a later append would
// overwrite the newline.
std::string_view CallLine::Line() {
  *end_ = '\n';
  return {text_, static_cast<size_t>(end_ - text_) + 1};
}

std::string BootLine(const BootReport& report) {
  if (!report.started) {
    std::string missing;
    for (const std::string& name : report.missing) missing += (missing.empty() ? "" : ",") + name;
    return "boot -> not-started missing=" + (missing.empty() ? std::string("none") : missing) + " " +
           Traffic(report.traffic);
  }
  return "boot -> " + EfiStatusName(report.status) + " registered=" + RegisteredList(report.registered) + " " +
         Traffic(report.traffic);
}

CallLine& SmiLine(CallLine& line, const SmiReport& report) {
  line << " -> ";
  // An unregistered function has no status, result or counts to print, so the line ends here.
  if (!report.registered) return line << "unregistered";
  return line.Status(report.status).Answer(report.result, report.traffic);
}

CallLine& CommLine(CallLine& line, CommunicationMemory memory, const CommunicationReport& report) {
  switch (memory) {
    case CommunicationMemory::kRegion:
      line << " in region -> ";
      break;
    case CommunicationMemory::kRuntimeServicesData:
      line << " in runtime -> ";
      break;
    case CommunicationMemory::kBootServicesData:
      line << " in boot -> ";
      break;
  }
  // The status of Communicate and the status the handler returned have places of their own in
  // Parts, so two different values in one line do not push each other out of the cache from line
  // to line.
  line.Status(report.status);
  if (!report.answered) return line << " no answer";
  line << " call=";
  return line.CallStatus(report.returnStatus).Answer(report.result, report.traffic);
}

std::string SmiFromLine(SmiSource source, const std::vector<SmiFromAnswer>& answered, const VariableTraffic& traffic) {
  // The last arm takes whatever is not one of the three timers, so a new SmiSource would print as
  // ipi until it gets an arm here.
  const char* name = source == SmiSource::kTcoTimeout         ? "tco"
                     : source == SmiSource::kPeriodicTimer    ? "periodic"
                     : source == SmiSource::kSoftwareSmiTimer ? "swsmi-timer"
                                                              : "ipi";
  std::string list;
  for (const SmiFromAnswer& answer : answered) {
    list += (list.empty() ? "" : ",") + std::to_string(answer.cpu) + ":" + EfiStatusName(answer.status);
  }
  return std::string("smi-from ") + name + " -> answered=" + (list.empty() ? std::string("none") : list) + " " +
         Traffic(traffic);
}

std::string ToolLine(const std::vector<std::string>& arguments, EFI_STATUS status) {
  std::string line = "tool";
  for (const std::string& argument : arguments) line += " " + DisplayField(argument);
  return line + " -> " + EfiStatusName(status);
}

std::string RecordLine(const std::optional<Variable>& record) {
  if (!record) return "record missing";
  return "record " + HexBytes(record->data) + " attrs=" + HexWord32(record->attributes);
}

std::string OsSetVariableLine(SimulatedPlatform::ServiceVariable which,
                              const std::optional<std::vector<uint8_t>>& bytes, UINT32 attributes, EFI_STATUS status) {
  std::string name = which == SimulatedPlatform::ServiceVariable::kRecord ? "record" : "status";
  // Absent bytes select the delete form, which leaves the attributes out.
  std::string line =
      bytes ? "os-write " + name + " " + HexBytes(*bytes) + " attrs=" + HexWord32(attributes) : "os-delete " + name;
  return line + " -> " + EfiStatusName(status);
}

std::string StateLine(const ServiceState& state) {
  return "state enabled=" + std::to_string(state.enabled ? 1 : 0) + " lock=" + std::to_string(state.lock) +
         " secondary=" + std::to_string(state.secondary) + " key=" + HexWord32(state.key);
}

std::string NotRunningStateLine() { return "state not-running"; }

std::string TrafficLine(const VariableTraffic& traffic, unsigned flashWrites) {
  return "traffic " + Traffic(traffic) + " flash=" + std::to_string(flashWrites);
}

std::string EchoLine(std::string_view command) { return "# " + DisplayText(command); }

std::string DiagnosticLine(std::string_view source, std::optional<size_t> line, std::string_view message) {
  std::string place(source);
  if (line) place += ":" + std::to_string(*line);
  return FailureLine(place + ": " + std::string(message));
}

std::string FailureLine(std::string_view message) { return "tessaloran-sim: " + DisplayText(message); }

}  // namespace tessaloran::sim
