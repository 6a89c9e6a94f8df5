#include "FuzzInput.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "EntryInput.h"
#include "KeyPermutation.h"
#include "ReferenceModel.h"

namespace tessaloran::fuzz {
namespace {

constexpr size_t kLongestVariable = 8;

// The call a byte opens, taken modulo 16. A new kind of call takes one of
// the SMI values (0 to 7) as its own; the others keep their meaning.
enum CallKind : uint8_t {
  kOsWriteKind = 6,          // the OS writes or deletes a variable through the runtime services
  kDispatcherEntryKind = 7,  // an SMI, then the way it reaches the dispatcher (EntryInput.h)
  kBootKind = 8,
  kRecordPutKind = 9,
  kRecordDeleteKind = 10,
  kStatusPutKind = 11,
  kGetFaultKind = 12,
  kSetFaultKind = 13,
  kClearFaultsKind = 14,
  kExitBootServicesKind = 15,
};
constexpr unsigned kCallKinds = 16;

// Record attributes that each meet one of the variable service's rules:
// no runtime access, volatile, time-based and counter-based authenticated,
// runtime without boot-service access, non-volatile alone, hardware error
// record, a reserved bit, the append bit and none at all (those two only a
// damaged store holds).
constexpr uint32_t kRuleAttributes[] = {0x03, 0x06, 0x02, 0x27, 0x17, 0x05, 0x01, 0x0F, 0x87, 0x47, 0x00};

// A boot's form byte: below 0xF5 an ordinary boot; 0xF5 to 0xF8 a variable
// service without the variable check protocol; from 0xF9 up, a platform
// that honours the driver's depex (0xFD to 0xFF) or loads the driver
// regardless of it (0xF9 to 0xFC), with one of its protocols, both or none
// missing.
model::BootCall BootOfForm(uint8_t form) {
  // dispatcher present, variable service present, depex ignored
  constexpr model::BootCall kTopForms[] = {
      {true, true, true},     // 0xF9
      {false, true, true},    // 0xFA
      {true, false, true},    // 0xFB
      {false, false, true},   // 0xFC
      {false, false, false},  // 0xFD
      {false, true, false},   // 0xFE
      {true, false, false},   // 0xFF
  };
  constexpr uint8_t kFirstTopForm = 0x100 - std::size(kTopForms);
  if (form >= kFirstTopForm) return kTopForms[form - kFirstTopForm];
  // Just below them: a variable service without the variable check protocol.
  if (form >= kFirstTopForm - 4) return model::BootCall{true, true, false, false};
  return model::BootCall{};
}

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool Done() const { return next_ >= size_; }
  uint8_t Byte() { return next_ < size_ ? data_[next_++] : 0; }
  uint32_t Word() {
    uint32_t word = 0;
    for (unsigned i = 0; i < 4; ++i) word |= uint32_t{Byte()} << (8 * i);
    return word;
  }
  uint64_t Quad() {
    uint64_t low = Word();
    uint64_t high = Word();
    return low | high << 32;
  }
  std::vector<uint8_t> Bytes(size_t count) {
    std::vector<uint8_t> bytes(count);
    std::generate(bytes.begin(), bytes.end(), [this] { return Byte(); });
    return bytes;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t next_ = 0;
};

// The plain key the record holds, so that a release can present it.
uint32_t RecordKey(const model::World& world) {
  if (!world.store.record) return 0;
  const std::vector<uint8_t>& bytes = world.store.record->bytes;
  uint32_t stored = 0;
  for (size_t i = 0; i < model::kKeyBytes && i < bytes.size(); ++i) stored |= uint32_t{bytes[i]} << (8 * i);
  return model::TranslateKey(stored, bytes.size() > model::kEncodingAt ? bytes[model::kEncodingAt] : 0);
}

class Decoder {
 public:
  Decoder(const uint8_t* data, size_t size) : in_(data, size) {}

  std::vector<model::Call> Decode() {
    Add(model::PutStatusCall{StatusBytes()});
    Add(RecordPut());
    Add(model::BootCall{});
    while (!in_.Done() && sequence_.size() < kLongestFuzzSequence) DecodeCall();
    return std::move(sequence_);
  }

 private:
  void Add(model::Call call) {
    world_ = model::Step(world_, call).after;
    sequence_.push_back(std::move(call));
  }

  std::optional<std::vector<uint8_t>> StatusBytes() {
    uint8_t form = in_.Byte();
    switch (form % 4) {
      case 0:
        return std::nullopt;
      case 1:
        return std::vector<uint8_t>{1};
      case 2:
        return std::vector<uint8_t>{in_.Byte()};
      default:
        return in_.Bytes(in_.Byte() % (kLongestVariable + 1));
    }
  }

  uint32_t Attributes() {
    uint8_t form = in_.Byte();
    if (form < 0xC0) return model::kUsualAttributes;
    if (form < 0xD8) return form & 0x7;
    if (form < 0xF0) return kRuleAttributes[form % std::size(kRuleAttributes)];
    return in_.Word();
  }

  model::PutRecordCall RecordPut() {
    uint8_t form = in_.Byte();
    switch (form % 4) {
      case 0:
        return {std::nullopt, model::kUsualAttributes};
      case 1: {
        std::vector<uint8_t> bytes = in_.Bytes(in_.Byte() % (kLongestVariable + 1));
        return {bytes, Attributes()};
      }
      default: {
        std::vector<uint8_t> bytes = in_.Bytes(model::kRecordReadSize);
        return {bytes, form % 4 == 2 ? Attributes() : model::kUsualAttributes};
      }
    }
  }

  // The form byte's bit 0 picks the variable, bit 1 a deletion; a write
  // takes its bytes and attributes as a record put does.
  model::OsWriteCall OsWrite() {
    uint8_t form = in_.Byte();
    model::OsWriteCall write;
    write.record = (form & 1) == 0;
    if ((form & 2) != 0) return write;
    if (write.record) {
      model::PutRecordCall put = RecordPut();
      write.bytes = put.bytes.value_or(std::vector<uint8_t>{});
      write.attributes = put.attributes;
    } else {
      write.bytes = StatusBytes().value_or(std::vector<uint8_t>{});
      write.attributes = Attributes();
    }
    return write;
  }

  uint64_t Function() {
    uint8_t form = in_.Byte();
    if (form < 0xC8) return model::kOfferedFunctions[form % model::kOfferedFunctions.size()];
    if (form < 0xFA) return in_.Byte();
    return in_.Quad();
  }

  uint32_t Argument() {
    uint8_t form = in_.Byte();
    switch (form % 5) {
      case 0:
        return 0;
      case 1:
        return RecordKey(world_);
      case 2:
        return world_.service.key;
      case 3:
        return lastArgument_;
      default:
        return in_.Word();
    }
  }

  void DecodeCall() {
    uint8_t op = in_.Byte();
    switch (op % kCallKinds) {
      case kBootKind:
        Add(BootOfForm(in_.Byte()));
        break;
      case kRecordPutKind:
        Add(RecordPut());
        break;
      case kRecordDeleteKind:
        Add(model::PutRecordCall{std::nullopt, model::kUsualAttributes});
        break;
      case kStatusPutKind:
        Add(model::PutStatusCall{StatusBytes()});
        break;
      case kGetFaultKind:
      case kSetFaultKind: {
        uint8_t form = in_.Byte();
        Add(model::PlanFaultsCall{
            op % kCallKinds == kGetFaultKind ? model::StoreOperation::kGet : model::StoreOperation::kSet,
            static_cast<unsigned>(form % 4), static_cast<unsigned>((form >> 2) % 4)});
        break;
      }
      case kClearFaultsKind:
        Add(model::PlanFaultsCall{model::StoreOperation::kGet, 0, 0});
        Add(model::PlanFaultsCall{model::StoreOperation::kSet, 0, 0});
        break;
      case kExitBootServicesKind:
        Add(model::ExitBootServicesCall{});
        break;
      case kOsWriteKind:
        Add(OsWrite());
        break;
      default: {
        model::SmiCall smi;
        smi.function = Function();
        smi.argument = Argument();
        lastArgument_ = smi.argument;
        uint8_t resultForm = in_.Byte();
        smi.result = resultForm < 0x80 ? 0 : resultForm < 0xC0 ? model::kAnswerUnavailable : in_.Word();
        if (op % kCallKinds == kDispatcherEntryKind) smi.entry = DecodeSmiEntry([this] { return in_.Byte(); });
        Add(smi);
        break;
      }
    }
  }

  ByteReader in_;
  std::vector<model::Call> sequence_;
  model::World world_;
  uint32_t lastArgument_ = 0;
};

}  // namespace

std::vector<model::Call> DecodeFuzzInput(const uint8_t* data, size_t size) { return Decoder(data, size).Decode(); }

}  // namespace tessaloran::fuzz
