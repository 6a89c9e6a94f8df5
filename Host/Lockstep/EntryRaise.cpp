/*
 * Raises one model SMI call on the simulated platform and turns what comes back into an SmiReport,
 * through a CPU's registers or through a communication buffer. Both paths lay down the input, keep
 * a copy of it, measure store traffic around the raise, and compare the output with that copy. The
 * checks run in a fixed order: calls the model says are not served, then a platform that did not
 * answer, then the form of the answer, then a missing handler. Only a call that passes all of
 * these stages fills in status and result. Broken promises go into the findings and do not stop
 * the run.
 */
#include "EntryRaise.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "HexText.h"
#include "ReferenceModel.h"

namespace tessaloran::lockstep {
namespace {

using model::SmiEntry;

model::MmCore ModelCore(const SimulatedPlatform& platform) {
  return platform.MmCore() == MmCoreKind::kStandalone ? model::MmCore::kStandalone : model::MmCore::kTraditional;
}

constexpr size_t kHeaderSize = MmCommunication::kHeaderSize;
constexpr size_t kPayloadSize = sizeof(SMI_FUNCTION_COMMUNICATE);
// Both paths lean on these equalities: a payload the model calls too short must also be too short
// for the real structure.
static_assert(kPayloadSize == model::kCommunicatePayloadSize, "the model's payload size is the header's");
static_assert(SimulatedPlatform::kSmiFunctionSwSmiValue == model::kSmiFunctionSwSmiValue,
              "the model's software SMI value is the dispatcher image's");

// ReturnStatus as the caller presets it: a value no call returns.
constexpr UINT64 kUnansweredStatus = 0xA5A5A5A5A5A5A5A5ull;
// The incoming Result of a second caller, so that its answer is its own.
constexpr UINT32 kSecondCallerResult = 0x5EC0DCA1u;
// Any GUID but the call's.
constexpr EFI_GUID kOtherGuid = {0x0B1C2D3E, 0x4F50, 0x6172, {0x83, 0x94, 0xA5, 0xB6, 0xC7, 0xD8, 0xE9, 0xFA}};

std::string HexNumberText(uint64_t value) { return tessaloran::HexNumber(value, 1); }

std::string RegistersText(const CpuRegisters& registers) {
  return "rax " + HexNumberText(registers.rax) + " rbx " + HexNumberText(registers.rbx) + " rcx " +
         HexNumberText(registers.rcx) + " rdx " + HexNumberText(registers.rdx);
}

// Second callers are judged first, because the refusal they expect differs from the answer to a
// lone call. A report returned early keeps its defaults apart from the traffic.
SmiReport RaiseByRegisters(SimulatedPlatform& platform, const model::SmiCall& call, Findings& findings) {
  const SmiEntry& entry = call.entry;
  SmmCpuService& cpus = platform.Cpus();
  // Any CPU number from the model is wrapped into range: with two CPUs, 3 becomes CPU 1 and the
  // other caller is CPU 0.
  size_t cpu = entry.cpu % cpus.CpuCount();
  size_t other = (cpu + 1) % cpus.CpuCount();
  // Registers left by an earlier call could pass for a second caller, so every CPU starts from
  // zero.
  for (size_t index = 0; index < cpus.CpuCount(); ++index) cpus.Registers(index) = CpuRegisters{};

  CpuRegisters registers = SmiFunctionCallRegisters(call.function, call.argument, call.result);
  // The high bits sit above the low byte: raxHighBits 0x12 with swSmiValue 0x34 gives 0x1234.
  registers.rax = entry.raxHighBits << 8 | entry.swSmiValue;
  if (!entry.signature) {
    // If the model happens to pick the signature itself as the other value, its complement is
    // used, so RBX is certain to differ.
    registers.rbx = entry.otherRbx != SMI_FUNCTION_CALL_SIGNATURE ? entry.otherRbx : ~entry.otherRbx;
  }
  CpuRegisters second = SmiFunctionCallRegisters(model::kQueryLockFunction, 0, kSecondCallerResult);
  second.rax = entry.swSmiValue;
  if (entry.secondCaller) cpus.Registers(other) = second;

  // The store's traffic counts run on across calls, so this call's share is the difference.
  VariableTraffic before = platform.Store().Traffic();
  CpuRegisters after = platform.RaiseSoftwareSmi(cpu, registers);
  SmiReport report;
  report.traffic = platform.Store().Traffic() - before;

  // Untouched: no dispatcher is loaded (before a boot, or on a platform
  // without one); whether one should have answered is the model's to say.
  bool untouched = after == registers;
  if (entry.secondCaller) {
    CpuRegisters secondAfter = cpus.Registers(other);
    if (untouched && secondAfter == second) return report;
    // RAX is compared over its full width, so high bits left over from the command value count as
    // a wrong Result too.
    if (after.rbx != EFI_ACCESS_DENIED || after.rax != call.result || secondAfter.rbx != EFI_ACCESS_DENIED ||
        secondAfter.rax != kSecondCallerResult) {
      findings.push_back("dispatcher: two callers in one SMI were not both refused with their own Result: CPU " +
                         std::to_string(cpu) + " " + RegistersText(after) + ", CPU " + std::to_string(other) + " " +
                         RegistersText(secondAfter));
    }
    return report;
  }
  // An SMI that carries no served call must hand back every register, including RAX with its high
  // bits.
  if (!model::DispatcherServes(entry, ModelCore(platform))) {
    if (!(after == registers)) {
      findings.push_back("dispatcher: registers of a CPU that raised no call changed: " + RegistersText(registers) +
                         " became " + RegistersText(after));
    }
    return report;
  }
  if (untouched) return report;
  // Result has 32 bits, so an RAX of 0x100000005 is reported even though its low half could match.
  if (after.rax >> 32 != 0 || after.rcx != registers.rcx || after.rdx != registers.rdx) {
    findings.push_back("dispatcher: the answer is not RAX = Result zero-extended with RCX and RDX kept: " +
                       RegistersText(after));
  }
  // EFI_NOT_FOUND in RBX means no handler for the number, so status and result stay unset and the
  // model decides whether that was right.
  report.registered = after.rbx != EFI_NOT_FOUND;
  if (!report.registered) {
    if (after.rax != call.result) {
      findings.push_back("dispatcher: a number without a handler came back with Result " + HexNumberText(after.rax) +
                         ", not the caller's " + HexWord(call.result));
    }
    return report;
  }
  report.status = after.rbx;
  report.result = static_cast<UINT32>(after.rax);
  return report;
}

// Memory from the pool belongs to the caller, who must free it; the communication region is shared
// and must not be freed.
void* CommunicationBuffer(SimulatedPlatform& platform, SmiEntry::Memory memory, size_t size) {
  switch (memory) {
    case SmiEntry::Memory::kRegion:
      return platform.Memory().CommunicationRegion();
    case SmiEntry::Memory::kRuntimeServicesData:
      return platform.Memory().AllocatePool(EfiRuntimeServicesData, size);
    case SmiEntry::Memory::kBootServicesData:
      break;
  }
  return platform.Memory().AllocatePool(EfiBootServicesData, size);
}

SmiReport RaiseByCommunication(SimulatedPlatform& platform, const model::SmiCall& call, Findings& findings) {
  const SmiEntry& entry = call.entry;
  // Header and payload together must fit the region. The limit applies to pool buffers as well, so
  // all kinds of memory see the same sizes.
  size_t payloadSize = std::min<size_t>(entry.payloadSize, UefiMemoryMap::CommunicationRegionSize() - kHeaderSize);
  size_t size = kHeaderSize + payloadSize;

  EFI_MM_COMMUNICATE_HEADER header{};
  header.HeaderGuid = entry.callGuid ? kSmiFunctionCommunicationGuid : kOtherGuid;
  header.MessageLength = payloadSize;
  SMI_FUNCTION_COMMUNICATE payload{};
  payload.FunctionNumber = call.function;
  payload.ReturnStatus = kUnansweredStatus;
  payload.Parameters.Argument = call.argument;
  payload.Parameters.Result = call.result;
  // Filler makes the bytes beyond the structure known, so a write past its end shows up in the
  // comparison below.
  std::vector<uint8_t> bytes(size, 0x3C);
  std::memcpy(bytes.data(), &header, kHeaderSize);
  // A short payload carries only the front of the structure; a longer one keeps filler after it.
  std::memcpy(bytes.data() + kHeaderSize, &payload, std::min(payloadSize, kPayloadSize));

  auto* buffer = static_cast<uint8_t*>(CommunicationBuffer(platform, entry.memory, size));
  std::memcpy(buffer, bytes.data(), size);
  UINTN commSize = size;
  VariableTraffic before = platform.Store().Traffic();
  EFI_STATUS status = platform.Communicate(buffer, &commSize);
  SmiReport report;
  report.traffic = platform.Store().Traffic() - before;
  // Copied out before the pool buffer is freed, since all later checks read the contents.
  std::vector<uint8_t> after(buffer, buffer + size);
  if (entry.memory != SmiEntry::Memory::kRegion) platform.Memory().FreePool(buffer);

  if (!model::DispatcherServes(entry, ModelCore(platform))) {
    if (after != bytes) findings.push_back("dispatcher: a buffer it does not serve was written");
    // With the right GUID but too few payload bytes, success must come with a CommSize of the
    // header alone.
    if (entry.callGuid && payloadSize < kPayloadSize && status == EFI_SUCCESS && commSize != kHeaderSize) {
      findings.push_back("dispatcher: a short payload came back with CommSize " + std::to_string(commSize) +
                         ", not the header's");
    }
    return report;
  }
  // No handler for the GUID: no dispatcher is loaded, as above.
  if (status == EFI_NOT_FOUND && after == bytes) return report;
  // A served call reports exactly one structure after the header, even if the caller sent a longer
  // payload.
  if (status != EFI_SUCCESS || commSize != kHeaderSize + kPayloadSize) {
    findings.push_back("dispatcher: Communicate returned " + StatusText(status) + " with CommSize " +
                       std::to_string(commSize) + " for a call it serves");
    return report;
  }
  // From here on the buffer must hold a whole structure, so DispatcherServes has to answer false
  // for shorter payloads.
  SMI_FUNCTION_COMMUNICATE answer{};
  std::memcpy(&answer, after.data() + kHeaderSize, kPayloadSize);
  // Everything but ReturnStatus and Result must match what was sent: the number, the argument, the
  // header and the filler tail.
  if (answer.FunctionNumber != payload.FunctionNumber || answer.Parameters.Argument != payload.Parameters.Argument ||
      !std::equal(after.begin() + kHeaderSize + kPayloadSize, after.end(),
                  bytes.begin() + kHeaderSize + kPayloadSize) ||
      !std::equal(after.begin(), after.begin() + kHeaderSize, bytes.begin())) {
    findings.push_back("dispatcher: the answer wrote more than ReturnStatus and Result");
  }
  // This EFI_NOT_FOUND is the dispatcher's own answer inside the payload, unlike the one
  // Communicate returns when nobody handles the GUID.
  report.registered = answer.ReturnStatus != EFI_NOT_FOUND;
  if (!report.registered) {
    if (answer.Parameters.Result != call.result) {
      findings.push_back("dispatcher: a number without a handler came back with Result " +
                         HexWord(answer.Parameters.Result) + ", not the caller's " + HexWord(call.result));
    }
    return report;
  }
  report.status = answer.ReturnStatus;
  report.result = answer.Parameters.Result;
  return report;
}

}  // namespace

// Every way other than kCommunication goes through the registers.
SmiReport RaiseByEntry(SimulatedPlatform& platform, const model::SmiCall& call, Findings& findings) {
  if (call.entry.way == SmiEntry::Way::kCommunication) return RaiseByCommunication(platform, call, findings);
  return RaiseByRegisters(platform, call, findings);
}

}  // namespace tessaloran::lockstep
