#include "OutputFormat.h"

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

std::string SmiLine(UINTN function, UINT32 argument, UINT32 entryResult, const SmiReport& report) {
  std::string line = "smi " + HexNumber(function, kFunctionDigits) + " arg=" + HexWord32(argument) +
                     " result=" + HexWord32(entryResult) + " -> ";
  if (!report.registered) return line + "unregistered";
  return line + EfiStatusName(report.status) + " result=" + HexWord32(report.result) + " " + Traffic(report.traffic);
}

std::string CommLine(UINTN function, UINT32 argument, UINT32 entryResult, CommunicationMemory memory,
                     const CommunicationReport& report) {
  const char* where = memory == CommunicationMemory::kRegion                ? "region"
                      : memory == CommunicationMemory::kRuntimeServicesData ? "runtime"
                                                                            : "boot";
  std::string line = "comm " + HexNumber(function, kFunctionDigits) + " arg=" + HexWord32(argument) +
                     " result=" + HexWord32(entryResult) + " in " + where + " -> " + EfiStatusName(report.status);
  if (!report.answered) return line + " no answer";
  return line + " call=" + EfiStatusName(report.returnStatus) + " result=" + HexWord32(report.result) + " " +
         Traffic(report.traffic);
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
