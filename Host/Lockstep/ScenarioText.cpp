/*
 * Turns model calls into scenario text. ScenarioScript passes each call to ScenarioLine, which
 * visits the variant with LineWriter, and the overload for that kind of call builds the text. A
 * call the scenario language has no words for becomes a line starting with "#", which keeps its
 * place in the sequence visible. LineWriter holds no state between calls, so text that takes away
 * a protocol or selects a CPU for one call also puts it back.
 */
#include "ScenarioText.h"

#include <sstream>
#include <utility>
#include <variant>

#include "HexText.h"

namespace tessaloran::lockstep {
namespace {

std::string Hex(uint64_t value, unsigned digits) { return tessaloran::HexNumber(value, static_cast<int>(digits)); }
std::string Bytes(const std::vector<uint8_t>& bytes) { return tessaloran::HexBytes(bytes); }

constexpr uint32_t kAppendWrite = 0x40;

struct LineWriter {
  // The simulator's protocols stay as a scenario sets them; a boot without
  // one takes it away for that boot alone.
  std::string operator()(const model::BootCall& boot) const {
    std::string boots = boot.depexIgnored ? "boot ignore-depex" : "boot";
    std::string before;
    std::string after;
    // With only the dispatcher absent the text is three lines: "protocol dispatcher missing",
    // "boot", "protocol dispatcher present". With all three present both strings stay empty and
    // the boot stands alone.
    for (auto [present, name] :
         {std::pair{boot.dispatcherPresent, "dispatcher"}, std::pair{boot.variableServicePresent, "variable"},
          std::pair{boot.varCheckPresent, "varcheck"}}) {
      if (present) continue;
      before += std::string("protocol ") + name + " missing\n";
      after += std::string("\nprotocol ") + name + " present";
    }
    return before + boots + after;
  }
  std::string operator()(const model::SmiCall& smi) const {
    std::string words = Hex(smi.function, 2) + " " + Hex(smi.argument, 8) + " " + Hex(smi.result, 8);
    const model::SmiEntry& entry = smi.entry;
    // A default entry to compare against, so that a changed default in SmiEntry is followed here
    // without an edit.
    const model::SmiEntry plain;
    if (entry.way == model::SmiEntry::Way::kCommunication) {
      if (!entry.callGuid || entry.payloadSize != plain.payloadSize) {
        return "# comm " + words + (entry.callGuid ? "" : " for another GUID") + " with a payload of " +
               std::to_string(entry.payloadSize) + " bytes (not expressible as a scenario line)";
      }
      const char* where = entry.memory == model::SmiEntry::Memory::kRegion                ? "region"
                          : entry.memory == model::SmiEntry::Memory::kRuntimeServicesData ? "runtime"
                                                                                          : "boot";
      return "comm " + words + " in " + where;
    }
    // A smi line carries only the three words, so an entry that departs from the defaults in any
    // of these fields has to become a comment. The calling CPU is the one difference that lines
    // can express.
    if (entry.swSmiValue != plain.swSmiValue || entry.raxHighBits != 0 || !entry.signature || entry.secondCaller) {
      return "# smi " + words + " from CPU " + std::to_string(entry.cpu) + " with AL " + Hex(entry.swSmiValue, 2) +
             ", RAX bits 63:8 " + Hex(entry.raxHighBits, 1) +
             (entry.signature ? std::string() : ", RBX " + Hex(entry.otherRbx, 16)) +
             (entry.secondCaller ? ", a second caller" : "") + " (not expressible as a scenario line)";
    }
    // A call from CPU 1 becomes "cpus 2", "cpu 1", the smi line and "cpu 0"; the last returns to
    // the CPU that later plain smi lines rely on.
    if (entry.cpu != 0) return "cpus 2\ncpu " + std::to_string(entry.cpu) + "\nsmi " + words + "\ncpu 0";
    return "smi " + words;
  }
  std::string operator()(const model::PutStatusCall& put) const {
    if (!put.bytes) return "status missing";
    if (put.bytes->empty()) return "# status of no bytes (not expressible as a scenario line)";
    return "status " + Bytes(*put.bytes);
  }
  std::string operator()(const model::ExitBootServicesCall&) const { return "exit-boot-services"; }
  std::string operator()(const model::PutRecordCall& put) const {
    if (!put.bytes) return "record missing";
    // The simulator refuses what upstream's store could never hold.
    if (put.bytes->empty() || put.attributes == 0 || (put.attributes & kAppendWrite) != 0) {
      // Attributes 0x47 contain the 0x40 bit and end here; 0x07 with some bytes goes on to a
      // record line.
      return "# record " + Bytes(*put.bytes) + " attrs=" + Hex(put.attributes, 1) +
             " (a damaged store; not expressible as a scenario line)";
    }
    return "record " + Bytes(*put.bytes) + " attrs=" + Hex(put.attributes, 1);
  }
  std::string operator()(const model::OsWriteCall& write) const {
    std::string name = write.record ? "record" : "status";
    // A deletion leaves out whatever attributes the call holds. This test must stay ahead of those
    // that dereference the bytes.
    if (!write.bytes) return "os-delete " + name;
    if (write.bytes->empty()) {
      return "# os-write " + name + " of no bytes attrs=" + Hex(write.attributes, 1) +
             " (not expressible as a scenario line)";
    }
    return "os-write " + name + " " + Bytes(*write.bytes) + " attrs=" + Hex(write.attributes, 1);
  }
  std::string operator()(const model::PlanFaultsCall& plan) const {
    // A plan of {kSet, 2, 1} reads "fail set 2 after 1".
    return std::string("fail ") + (plan.operation == model::StoreOperation::kGet ? "get " : "set ") +
           std::to_string(plan.count) + " after " + std::to_string(plan.after);
  }
};

}  // namespace

// std::visit needs an overload for each alternative of model::Call, so a new kind of call does not
// compile until LineWriter handles it.
std::string ScenarioLine(const model::Call& call) { return std::visit(LineWriter{}, call); }

std::string ScenarioScript(const std::vector<model::Call>& sequence) {
  std::ostringstream script;
  for (const model::Call& call : sequence) script << ScenarioLine(call) << '\n';
  script << "show state\nshow record\n";
  return script.str();
}

}  // namespace tessaloran::lockstep
