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

void PutHex(char*& at, uint64_t value, int minDigits) {
  *at++ = '0';
  *at++ = 'x';
  at = WriteHexDigits(at, value, minDigits);
}

void PutDecimal(char*& at, uint64_t value) {
  // Twenty digits hold any 64-bit value.
  constexpr size_t kMostDigits = 20;
  at = std::to_chars(at, at + kMostDigits, value).ptr;
}

constexpr int kWordDigits = 8;

}  // namespace

CallLine::CallLine(std::string_view kind, UINTN function, UINT32 argument, UINT32 entryResult) {
  *this << kind << " ";
  Hex(function, kFunctionDigits) << " arg=";
  Hex(argument, kWordDigits) << " result=";
  Hex(entryResult, kWordDigits);
}

CallLine& CallLine::Hex(uint64_t value, int minDigits) {
  Reserve(static_cast<size_t>(std::max(minDigits, kMaxHexDigits)) + 2);
  PutHex(end_, value, minDigits);
  return *this;
}

CallLine& CallLine::Status(EFI_STATUS status) {
  std::string_view name = EfiStatusKnownName(status);
  return name.empty() ? *this << EfiStatusName(status) : *this << name;
}

CallLine& CallLine::Answer(UINT32 result, const VariableTraffic& traffic) {
  constexpr size_t kMostDecimalDigits = 20;
  *this << " result=";
  Hex(result, kWordDigits) << " get=";
  Reserve(kMostDecimalDigits);
  PutDecimal(end_, traffic.gets);
  *this << " set=";
  Reserve(kMostDecimalDigits);
  PutDecimal(end_, traffic.sets);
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

CallLine SmiLine(UINTN function, UINT32 argument, UINT32 entryResult, const SmiReport& report) {
  CallLine line("smi", function, argument, entryResult);
  line << " -> ";
  if (!report.registered) {
    line << "unregistered";
  } else {
    line.Status(report.status).Answer(report.result, report.traffic);
  }
  return line;
}

CallLine CommLine(UINTN function, UINT32 argument, UINT32 entryResult, CommunicationMemory memory,
                  const CommunicationReport& report) {
  const char* where = memory == CommunicationMemory::kRegion                ? "region"
                      : memory == CommunicationMemory::kRuntimeServicesData ? "runtime"
                                                                            : "boot";
  CallLine line("comm", function, argument, entryResult);
  line << " in " << where << " -> ";
  line.Status(report.status);
  if (!report.answered) {
    line << " no answer";
  } else {
    line << " call=";
    line.Status(report.returnStatus).Answer(report.result, report.traffic);
  }
  return line;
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
