#include "EntryInput.h"

namespace tessaloran::fuzz {
namespace {

using model::SmiEntry;

// The forms an entry takes, by its first byte modulo 8.
enum EntryForm : uint8_t {
  kFromCpuForm = 0,          // a well-formed call from CPU 0 or 1
  kOtherSwSmiValueForm = 1,  // AL and the port byte fuzzed
  kRaxHighBitsForm = 2,      // the bits of RAX above AL fuzzed
  kNoSignatureForm = 3,      // RBX fuzzed, never the signature
  kSecondCallerForm = 4,     // another CPU raises a call in the same SMI
  kRegionBufferForm = 5,     // a buffer in the communication region, payload size fuzzed
  kPoolBufferForm = 6,       // a buffer in runtime- or boot-services data
  kOtherGuidBufferForm = 7,  // a buffer for another GUID
};
constexpr unsigned kEntryForms = 8;

// Payloads up to twice the call's, short ones included.
constexpr unsigned kLongestPayload = 2 * model::kCommunicatePayloadSize;

uint64_t Quad(const std::function<uint8_t()>& nextByte) {
  uint64_t value = 0;
  for (unsigned i = 0; i < 8; ++i) value |= uint64_t{nextByte()} << (8 * i);
  return value;
}

}  // namespace

model::SmiEntry DecodeSmiEntry(const std::function<uint8_t()>& nextByte) {
  SmiEntry entry;
  uint8_t form = nextByte();
  entry.cpu = (form >> 3) & 1;
  switch (form % kEntryForms) {
    case kFromCpuForm:
      break;
    case kOtherSwSmiValueForm:
      entry.swSmiValue = nextByte();
      break;
    case kRaxHighBitsForm:
      entry.raxHighBits = Quad(nextByte) >> 8;
      break;
    case kNoSignatureForm:
      entry.signature = false;
      entry.otherRbx = Quad(nextByte);
      break;
    case kSecondCallerForm:
      entry.secondCaller = true;
      break;
    case kRegionBufferForm: {
      entry.way = SmiEntry::Way::kCommunication;
      uint8_t size = nextByte();
      entry.payloadSize = size < 0xC0 ? model::kCommunicatePayloadSize : size % (kLongestPayload + 1);
      break;
    }
    case kPoolBufferForm:
      entry.way = SmiEntry::Way::kCommunication;
      entry.memory = (form >> 3) & 1 ? SmiEntry::Memory::kBootServicesData : SmiEntry::Memory::kRuntimeServicesData;
      break;
    default:
      entry.way = SmiEntry::Way::kCommunication;
      entry.callGuid = false;
      break;
  }
  return entry;
}

}  // namespace tessaloran::fuzz
