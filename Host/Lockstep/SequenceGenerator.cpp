#include "SequenceGenerator.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <variant>

#include "KeyPermutation.h"
#include "ReferenceModel.h"

namespace tessaloran::lockstep {
namespace {

constexpr size_t kMostKeysRemembered = 16;
// Record attributes beside the usual NV+BS+RT, each for a rule of the
// variable service the driver's write-back meets: no runtime access
// (invisible after ExitBootServices), volatile (lost at reset, read-only at
// runtime), time-based and counter-based authenticated writes, runtime
// access without boot-service access, non-volatile alone, a hardware error
// record, a reserved bit.
constexpr uint32_t kRuleAttributes[] = {0x03, 0x06, 0x02, 0x27, 0x17, 0x05, 0x01, 0x0F, 0x87, 0x107};
// Upstream never stores the append bit, and a variable of attributes 0 is
// not a variable.
constexpr uint32_t kAppendWrite = 0x40;
constexpr uint64_t kOtherFunctions[] = {0x00, 0x01, 0x84, 0x86, 0x89, 0x8C, 0x8F, 0xFF, 0x185, 0xFFFFFFFF00000085ull};

// The plain key the record holds now, as a release would decode it.
uint32_t RecordKey(const model::World& world) {
  if (!world.store.record) return 0;
  const std::vector<uint8_t>& bytes = world.store.record->bytes;
  uint32_t stored = 0;
  for (size_t i = 0; i < model::kKeyBytes && i < bytes.size(); ++i) stored |= uint32_t{bytes[i]} << (8 * i);
  uint8_t encoding = bytes.size() > model::kEncodingAt ? bytes[model::kEncodingAt] : 0;
  return model::TranslateKey(stored, encoding);
}

}  // namespace

SequenceGenerator::SequenceGenerator(uint64_t seed) : random_(seed) { keysSeen_.reserve(kMostKeysRemembered); }

bool SequenceGenerator::Chance(unsigned percent) { return Below(100) < percent; }
uint32_t SequenceGenerator::Word() { return static_cast<uint32_t>(random_()); }
unsigned SequenceGenerator::Below(unsigned bound) { return static_cast<unsigned>(random_() % bound); }

std::vector<uint8_t> SequenceGenerator::SecurityStatusBytes() {
  unsigned pick = Below(100);
  if (pick < 60) return {1};
  if (pick < 70) return {0};
  if (pick < 75) return {2};
  if (pick < 80) return {0xFF};
  if (pick < 88) return {static_cast<uint8_t>(Word())};
  std::vector<uint8_t> longer(2 + Below(7));
  std::generate(longer.begin(), longer.end(), [this] { return static_cast<uint8_t>(Word()); });
  if (Chance(50)) longer[0] = 1;
  return longer;
}

std::vector<uint8_t> SequenceGenerator::WellFormedRecord() {
  uint32_t key = keysSeen_.empty() || Chance(40) ? (Chance(20) ? 0 : Word()) : keysSeen_[Below(keysSeen_.size())];
  unsigned pick = Below(10);
  uint8_t encoding = pick < 4 ? 0 : pick < 8 ? model::kPermutedEncoding : static_cast<uint8_t>(Word());
  uint8_t flags = Chance(70) ? static_cast<uint8_t>(Below(4)) : static_cast<uint8_t>(Word());
  uint32_t stored = model::TranslateKey(key, encoding);
  if (keysSeen_.size() < kMostKeysRemembered) keysSeen_.push_back(key);
  return model::RecordBytes(stored, flags, encoding);
}

std::vector<uint8_t> SequenceGenerator::RecordBytes() {
  if (Chance(75)) return WellFormedRecord();
  std::vector<uint8_t> bytes(1 + Below(8));
  std::generate(bytes.begin(), bytes.end(), [this] { return static_cast<uint8_t>(Word()); });
  return bytes;
}

uint32_t SequenceGenerator::Attributes() {
  if (Chance(70)) return model::kUsualAttributes;
  if (Chance(85)) return kRuleAttributes[Below(std::size(kRuleAttributes))];
  uint32_t attributes = Word() & ~kAppendWrite;
  return attributes == 0 ? model::kUsualAttributes : attributes;
}

uint32_t SequenceGenerator::Key(const model::World& world) {
  unsigned pick = Below(100);
  if (pick < 25) return RecordKey(world);
  if (pick < 35) return world.service.key;
  if (pick < 50) return 0;
  if (pick < 80 && !keysSeen_.empty()) return keysSeen_[Below(keysSeen_.size())];
  uint32_t key = Word();
  if (keysSeen_.size() < kMostKeysRemembered) keysSeen_.push_back(key);
  return key;
}

model::Call SequenceGenerator::Smi(const model::World& world) {
  model::SmiCall smi;
  smi.function = Chance(88) ? model::kOfferedFunctions[Below(model::kOfferedFunctions.size())]
                            : (Chance(80) ? kOtherFunctions[Below(std::size(kOtherFunctions))] : random_());
  smi.argument = Key(world);
  smi.result = Chance(70) ? 0 : Word();
  return smi;
}

model::Call SequenceGenerator::FaultPlan() {
  model::PlanFaultsCall plan;
  plan.operation = Chance(50) ? model::StoreOperation::kGet : model::StoreOperation::kSet;
  plan.count = Below(4);
  plan.after = Below(4);
  return plan;
}

// The operating system's writes, most of them the attack on the record: a
// record of its own, or none.
model::Call SequenceGenerator::OsWrite() {
  model::OsWriteCall write;
  write.record = Chance(70);
  if (Chance(25)) return write;  // a deletion
  write.bytes = write.record ? RecordBytes() : SecurityStatusBytes();
  write.attributes = Chance(70) ? model::kUsualAttributes : kRuleAttributes[Below(std::size(kRuleAttributes))];
  return write;
}

model::Call SequenceGenerator::Disturbance() {
  unsigned pick = Below(100);
  if (pick < 30) return model::PutRecordCall{RecordBytes(), Attributes()};
  if (pick < 37) return model::PutRecordCall{std::nullopt, model::kUsualAttributes};
  if (pick < 50) return model::PutStatusCall{Chance(85) ? std::optional(SecurityStatusBytes()) : std::nullopt};
  if (pick < 66) return FaultPlan();
  if (pick < 74) return model::ExitBootServicesCall{};
  if (pick < 84) return OsWrite();
  return Boot();
}

model::Call SequenceGenerator::Boot() {
  // Now and then a platform that lacks one of the driver's protocols or
  // both, and honours the driver's depex (so never starts it) or loads it
  // regardless (so its entry point meets the gap); now and then one that
  // loads it regardless with both protocols there.
  if (Chance(8)) {
    unsigned lacking = Below(3);
    return model::BootCall{lacking == 1, lacking == 0, Chance(50)};
  }
  if (Chance(3)) return model::BootCall{true, true, true};
  // A variable service without the variable check protocol.
  if (Chance(5)) return model::BootCall{true, true, false, false};
  return model::BootCall{};
}

std::vector<model::Call> SequenceGenerator::Next(size_t maxLength) {
  std::vector<model::Call> sequence;
  sequence.reserve(Begin(maxLength));
  model::World world;
  while (std::optional<model::Call> call = NextCall(world)) {
    world = model::Step(std::move(world), *call).after;
    sequence.push_back(std::move(*call));
  }
  return sequence;
}

size_t SequenceGenerator::Begin(size_t maxLength) {
  keysSeen_.clear();
  length_ = 1 + Below(static_cast<unsigned>(maxLength));
  made_ = 0;
  afterBoot_ = false;
  return length_;
}

std::optional<model::Call> SequenceGenerator::NextCall(const model::World& world) {
  if (made_ == length_) return std::nullopt;
  ++made_;
  // Most SMIs come from an operating system, after ExitBootServices: most
  // boots are followed by one.
  if (afterBoot_) {
    afterBoot_ = false;
    if (Chance(75)) return model::ExitBootServicesCall{};
  }
  // Every sequence starts with both variables laid down (or not) and a boot.
  model::Call call;
  if (made_ == 1) {
    call = model::PutStatusCall{Chance(92) ? std::optional(SecurityStatusBytes()) : std::nullopt};
  } else if (made_ == 2) {
    call = model::PutRecordCall{Chance(92) ? std::optional(RecordBytes()) : std::nullopt, Attributes()};
  } else if (made_ == 3) {
    call = Boot();
  } else {
    call = Chance(72) ? Smi(world) : Disturbance();
  }
  afterBoot_ = std::holds_alternative<model::BootCall>(call);
  return call;
}

}  // namespace tessaloran::lockstep
