/*
 * Sets what a step did on the simulated platform against the outcome the model predicts for it,
 * and appends a line of text to the caller's findings for each aspect that differs. The
 * comparisons return nothing and do not stop at a mismatch, so one step can yield several
 * findings, and a step that agrees leaves the list as it was. Values are compared in the form each
 * side holds them; the helpers in the unnamed namespace turn them into text, in the model's form
 * where needed, once a difference is known.
 */
#include "Agreement.h"

#include <algorithm>
#include <string>

namespace tessaloran::lockstep {
namespace {

// An absent variable stays absent, so a finding can show that one side has no variable at all.
std::optional<model::StoredVariable> AsModel(const std::optional<Variable>& variable) {
  if (!variable) return std::nullopt;
  return model::StoredVariable{variable->attributes, variable->data};
}

// Compared in place: the world is compared after every step, and a copy in
// the model's form is made only for a finding.
bool SameAsModel(const std::optional<Variable>& held, const std::optional<model::StoredVariable>& expected) {
  // With either side absent, they agree only if both are; this also guards the dereferences below.
  if (!held || !expected) return held.has_value() == expected.has_value();
  return held->attributes == expected->attributes && held->data == expected->bytes;
}

// Flags print as numbers: a bool passed for lock or secondary converts to 0 or 1, so the model's
// state reads like the driver's.
std::string StateText(bool enabled, unsigned lock, unsigned secondary, uint32_t key) {
  return "{enabled " + std::to_string(enabled) + ", lock " + std::to_string(lock) + ", secondary " +
         std::to_string(secondary) + ", key " + HexWord(key) + "}";
}

std::string NumbersText(const std::vector<uint64_t>& numbers) {
  std::string text = "{";
  // The text holds only the opening brace before the first number, so size 1 means no separator
  // yet. The cast shows the low 32 bits; CompareBoot compares the full 64-bit values.
  for (uint64_t number : numbers) text += (text.size() > 1 ? " " : "") + HexWord(static_cast<uint32_t>(number));
  return text + "}";
}

// A difference in either count reports both, in a single finding.
void CompareTraffic(const VariableTraffic& traffic, const model::Outcome& expected, Findings& findings) {
  if (traffic.gets != expected.gets || traffic.sets != expected.sets) {
    findings.push_back("variable traffic: driver " + std::to_string(traffic.gets) + " gets " +
                       std::to_string(traffic.sets) + " sets, model " + std::to_string(expected.gets) + " gets " +
                       std::to_string(expected.sets) + " sets");
  }
}

std::string NamesText(const std::vector<std::string>& names) {
  std::string text = "{";
  for (const std::string& name : names) text += (text.size() > 1 ? " " : "") + name;
  return text + "}";
}

std::string WriteText(const model::WriteSeen& write) {
  return VariableText(model::StoredVariable{write.attributes, write.bytes}) + " -> " + StatusText(write.status);
}

}  // namespace

void CompareBoot(const BootReport& report, const model::Outcome& expected, Findings& findings) {
  if (report.status != expected.status) {
    findings.push_back("boot status: driver " + StatusText(report.status) + ", model " + StatusText(expected.status));
  }
  if (report.missing != expected.waitingFor) {
    findings.push_back("protocols the depex waits for: platform " + NamesText(report.missing) + ", model " +
                       NamesText(expected.waitingFor));
  }
  // Copied into a vector of the model's element type so that the two can be compared with ==,
  // which also takes order and duplicates into account: {1, 2} does not match {2, 1}.
  std::vector<uint64_t> registered(report.registered.begin(), report.registered.end());
  if (registered != expected.after.registered) {
    findings.push_back("registered functions: driver " + NumbersText(registered) + ", model " +
                       NumbersText(expected.after.registered));
  }
  CompareTraffic(report.traffic, expected, findings);
}

void CompareOsWrite(EFI_STATUS status, const model::Outcome& expected, Findings& findings) {
  if (status != expected.status) {
    findings.push_back("OS write status: variable service " + StatusText(status) + ", model " +
                       StatusText(expected.status));
  }
}

// The log may hold writes from before this SMI; firstWrite is the index of the first one to
// compare and must not exceed the log's size. With five entries and firstWrite 3, entries 3 and 4
// are compared.
void CompareSmi(const SmiReport& report, const std::vector<VariableWrite>& log, size_t firstWrite,
                const model::Outcome& expected, Findings& findings) {
  if (report.registered != expected.answered) {
    findings.push_back(std::string("SMI answered: driver ") + (report.registered ? "yes" : "no") + ", model " +
                       (expected.answered ? "yes" : "no"));
  }
  if (report.status != expected.status) {
    findings.push_back("SMI status: driver " + StatusText(report.status) + ", model " + StatusText(expected.status));
  }
  if (report.result != expected.result) {
    findings.push_back("Result: driver " + HexWord(report.result) + ", model " + HexWord(expected.result));
  }
  CompareTraffic(report.traffic, expected, findings);
  // Both ranges are passed to std::equal with their ends, so a missing or surplus write makes them
  // differ instead of reading past the shorter one.
  auto writes = log.begin() + static_cast<std::ptrdiff_t>(firstWrite);
  // Compared in place; the driver's writes are copied in the model's form
  // only for a finding.
  bool same = std::equal(writes, log.end(), expected.writes.begin(), expected.writes.end(),
                         [](const VariableWrite& write, const model::WriteSeen& seen) {
                           // The status counts too: the same data written with another result is a
                           // mismatch.
                           return write.attributes == seen.attributes && write.data == seen.bytes &&
                                  write.status == seen.status;
                         });
  if (!same) {
    std::vector<model::WriteSeen> seen(static_cast<size_t>(log.end() - writes));
    std::transform(writes, log.end(), seen.begin(), [](const VariableWrite& write) {
      return model::WriteSeen{write.attributes, write.data, write.status};
    });
    // The string named model does not disturb model::WriteSeen below, since lookup of a name
    // before :: ignores variables.
    std::string driver, model;
    for (const model::WriteSeen& write : seen) driver += " [" + WriteText(write) + "]";
    for (const model::WriteSeen& write : expected.writes) model += " [" + WriteText(write) + "]";
    // An empty list of writes reads "none", so the finding still names both sides.
    findings.push_back("writes: driver" + (driver.empty() ? std::string(" none") : driver) + ", model" +
                       (model.empty() ? std::string(" none") : model));
  }
}

void CompareFlashWrites(unsigned flashWrites, const model::Outcome& expected, Findings& findings) {
  if (flashWrites != expected.flashWrites) {
    findings.push_back("flash writes: driver " + std::to_string(flashWrites) + ", model " +
                       std::to_string(expected.flashWrites));
  }
}

// The service state is read from the platform here, but the variables come from the caller, who
// must have read them at the same point between steps.
void CompareWorld(const SimulatedPlatform& platform, const DriverVariables& held, const model::World& expected,
                  Findings& findings) {
  ServiceState state = platform.State();
  const model::ServiceModel& service = expected.service;
  // The model's flags become exactly 0 or 1 before the comparison, so a driver lock value of 2
  // would differ from both locked and unlocked.
  if (state.enabled != service.enabled || state.lock != (service.locked ? 1 : 0) ||
      state.secondary != (service.secondary ? 1 : 0) || state.key != service.key) {
    findings.push_back("service state: driver " + StateText(state.enabled, state.lock, state.secondary, state.key) +
                       ", model " + StateText(service.enabled, service.locked, service.secondary, service.key));
  }
  const std::optional<Variable>& record = held.record;
  if (!SameAsModel(record, expected.store.record)) {
    findings.push_back("record variable: driver " + VariableText(AsModel(record)) + ", model " +
                       VariableText(expected.store.record));
  }
  const std::optional<Variable>& status = held.securityStatus;
  if (!SameAsModel(status, expected.store.securityStatus)) {
    findings.push_back("security status variable: store " + VariableText(AsModel(status)) + ", model " +
                       VariableText(expected.store.securityStatus));
  }
}

}  // namespace tessaloran::lockstep
