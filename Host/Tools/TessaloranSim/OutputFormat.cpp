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
// a number's copy takes past its digits (a whole place's, 16 characters,
// of which 8 may be unused).
namespace {
constexpr size_t kLongestStatus = sizeof "EFI_STATUS(0x0123456789ABCDEF)" - 1;
constexpr size_t kLongestNumber = sizeof "0x0123456789ABCDEF" - 1;
constexpr size_t kLongestCount = 10;  // a 32-bit count in decimal
static_assert(sizeof "comm " - 1 + kLongestNumber + sizeof " arg=0x01234567 result=0x01234567 in runtime -> " - 1 +
                  kLongestStatus + sizeof " call=" - 1 + kLongestStatus + sizeof " result=0x01234567 get=" - 1 +
                  kLongestCount + sizeof " set=" - 1 + kLongestCount + 1 + 8 <=
              CallLine::kCapacity);
}  // namespace

void CallLine::Call(UINTN function, UINT32 argument, UINT32 entryResult) {
  *this << " 0x";
  Hex(Numbers::kFunction, function);
  *this << " arg=0x";
  Hex(Numbers::kArgument, argument);
  *this << " result=0x";
  Hex(Numbers::kEntryResult, entryResult);
}

void CallLine::Convert(Numbers::Place place, uint64_t value) {
  constexpr int kWordDigits = 8;
  Numbers::Text& text = numbers_.places_[place];
  const int minDigits = place == Numbers::kFunction ? kFunctionDigits : kWordDigits;
  text.size = static_cast<uint8_t>(WriteHexDigits(text.digits, value, minDigits) - text.digits);
  text.value = value;
  text.valid = true;
}

void CallLine::Decimal(unsigned value) { end_ = std::to_chars(end_, end_ + kLongestCount, value).ptr; }

CallLine& CallLine::Status(EFI_STATUS status) {
  std::string_view name = EfiStatusKnownName(status);
  if (name.empty()) return UnknownStatus(status);
  std::memcpy(end_, name.data(), name.size());
  end_ += name.size();
  return *this;
}

CallLine& CallLine::UnknownStatus(EFI_STATUS status) {
  std::string name = EfiStatusName(status);
  std::memcpy(end_, name.data(), name.size());
  end_ += name.size();
  return *this;
}

CallLine& CallLine::Answer(UINT32 result, const VariableTraffic& traffic) {
  *this << " result=0x";
  Hex(Numbers::kResult, result);
  *this << " get=";
  Decimal(traffic.gets);
  *this << " set=";
  Decimal(traffic.sets);
  return *this;
}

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
  line.Status(report.status);
  if (!report.answered) return line << " no answer";
  line << " call=";
  return line.Status(report.returnStatus).Answer(report.result, report.traffic);
}

std::string SmiFromLine(SmiSource source, const std::vector<SmiFromAnswer>& answered, const VariableTraffic& traffic) {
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
