// Calls that reach the dispatcher module by every way its interface header
// names, well-formed or not: driver and model agree on each, the dispatcher
// keeps its promises to the caller (the lockstep checks them), and a call it
// must not serve changes nothing, on either MM core. The fuzzer's seed of
// these ways decodes to every one of them.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "DifferentialBench.h"
#include "FuzzInput.h"
#include "ReferenceModel.h"

namespace tessaloran::differential_tests {
namespace {

using model::SmiEntry;

struct EntryCase {
  const char* name;
  SmiEntry entry;
  bool served;  // by the traditional SMM core
  // A Standalone MM core's communication driver copies a caller's buffer
  // into the fixed buffer wherever it lies: boot-services data is served.
  bool servedOnStandaloneMm = served;
};

SmiEntry Registers(unsigned cpu) {
  SmiEntry entry;
  entry.cpu = cpu;
  return entry;
}

SmiEntry Communication(SmiEntry::Memory memory, uint64_t payloadSize = model::kCommunicatePayloadSize,
                       bool callGuid = true) {
  SmiEntry entry;
  entry.way = SmiEntry::Way::kCommunication;
  entry.memory = memory;
  entry.payloadSize = payloadSize;
  entry.callGuid = callGuid;
  return entry;
}

std::vector<EntryCase> EntryCases() {
  SmiEntry otherValue = Registers(0);
  otherValue.swSmiValue = 0xE7;
  SmiEntry highBits = Registers(1);
  highBits.raxHighBits = 0x00FFFFFFFFFFFFFFull;
  SmiEntry noSignature = Registers(0);
  noSignature.signature = false;
  noSignature.otherRbx = 0x4C4C414346494D52ull;  // one bit off the signature
  SmiEntry twoCallers = Registers(0);
  twoCallers.secondCaller = true;
  return {
      {"registers from the BSP", Registers(0), true},
      {"registers from an AP", Registers(1), true},
      {"bits above AL set", highBits, true},
      {"another software SMI value", otherValue, false},
      {"RBX without the signature", noSignature, false},
      {"a second caller in the same SMI", twoCallers, false},
      {"buffer in the communication region", Communication(SmiEntry::Memory::kRegion), true},
      {"buffer in runtime-services data", Communication(SmiEntry::Memory::kRuntimeServicesData), true},
      {"buffer in boot-services data", Communication(SmiEntry::Memory::kBootServicesData), false, true},
      {"payload longer than the call", Communication(SmiEntry::Memory::kRegion, 40), true},
      {"payload one byte short", Communication(SmiEntry::Memory::kRegion, 23), false},
      {"empty payload", Communication(SmiEntry::Memory::kRegion, 0), false},
      {"buffer for another GUID", Communication(SmiEntry::Memory::kRegion, 24, false), false},
  };
}

class DispatcherEntriesOnMmCore : public ::testing::TestWithParam<MmCoreKind> {};

TEST_P(DispatcherEntriesOnMmCore, EachWayAgreesAndOnlyAServedCallReachesTheDriver) {
  lockstep::LockstepBench bench(GetParam());
  const bool standalone = GetParam() == MmCoreKind::kStandalone;
  constexpr uint32_t kKey = 0x12345678;
  for (const EntryCase& entryCase : EntryCases()) {
    SCOPED_TRACE(entryCase.name);
    const bool served = standalone ? entryCase.servedOnStandaloneMm : entryCase.served;
    EXPECT_EQ(
        model::DispatcherServes(entryCase.entry, standalone ? model::MmCore::kStandalone : model::MmCore::kTraditional),
        served);
    // Set the lock by this way, ask by the usual one; then an unregistered
    // number by this way, which a served call answers EFI_NOT_FOUND.
    std::vector<Call> sequence = {Enabled(),
                                  PutRecordCall{Record(0, 0, 0)},
                                  BootCall{},
                                  SmiCall{kSetLock, kKey, 0x0BADF00D, entryCase.entry},
                                  SmiCall{kQueryLock, 0, 0},
                                  SmiCall{0x42, 0, 0x11223344, entryCase.entry},
                                  SmiCall{kReleaseLock, kKey, 0, entryCase.entry}};
    EXPECT_TRUE(Agrees(bench, sequence));
    model::World world;
    world.mmCore = standalone ? model::MmCore::kStandalone : model::MmCore::kTraditional;
    for (size_t step = 0; step < 4; ++step) world = model::Step(world, sequence[step]).after;
    EXPECT_EQ(world.service.locked, served);
  }
}

TEST_P(DispatcherEntriesOnMmCore, WithoutADispatcherNoWayReachesTheDriver) {
  lockstep::LockstepBench bench(GetParam());
  for (const EntryCase& entryCase : EntryCases()) {
    SCOPED_TRACE(entryCase.name);
    EXPECT_TRUE(Agrees(bench, {Enabled(), PutRecordCall{Record(0, 0, 0)}, BootCall{false, true},
                               SmiCall{kSetLock, 1, 0, entryCase.entry}}));
  }
}

INSTANTIATE_TEST_SUITE_P(MmCore, DispatcherEntriesOnMmCore, kBothMmCores, MmCoreName);

TEST(DispatcherEntries, TheSeedOfTheseWaysDecodesToEveryOne) {
  std::filesystem::path seed = std::filesystem::path(TESSALORAN_FUZZ_CORPUS_DIR) / "dispatcher-entries";
  std::ifstream in(seed, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty()) << seed;
  std::set<std::string> seen;
  for (const Call& call : fuzz::DecodeFuzzInput(bytes.data(), bytes.size())) {
    const auto* smi = std::get_if<SmiCall>(&call);
    if (smi == nullptr) continue;
    const SmiEntry& entry = smi->entry;
    if (entry.way == SmiEntry::Way::kCommunication) {
      seen.insert(entry.memory == SmiEntry::Memory::kRegion                ? "region"
                  : entry.memory == SmiEntry::Memory::kRuntimeServicesData ? "runtime data"
                                                                           : "boot data");
      if (!entry.callGuid) seen.insert("other GUID");
      if (entry.payloadSize < model::kCommunicatePayloadSize) seen.insert("short payload");
      if (entry.payloadSize > model::kCommunicatePayloadSize) seen.insert("long payload");
    } else {
      if (entry.cpu != 0) seen.insert("AP");
      if (entry.swSmiValue != model::kSmiFunctionSwSmiValue) seen.insert("other AL");
      if (entry.raxHighBits != 0) seen.insert("RAX high bits");
      if (!entry.signature) seen.insert("no signature");
      if (entry.secondCaller) seen.insert("second caller");
    }
  }
  EXPECT_EQ(seen,
            (std::set<std::string>{"region", "runtime data", "boot data", "other GUID", "short payload", "long payload",
                                   "AP", "other AL", "RAX high bits", "no signature", "second caller"}));
}

}  // namespace
}  // namespace tessaloran::differential_tests
