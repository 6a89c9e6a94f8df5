#include "RecordText.h"

#include "Efivarfs.h"
#include "NumberText.h"

namespace tessaloran::os {
namespace {

constexpr UINT8 kKeyBitOrder[8] = FP_CONFIG_KEY_BIT_ORDER;

// Bit 7 - j of the result holds bit kKeyBitOrder[j] of `byte`.
constexpr UINT8 PermuteKeyByte(UINT8 byte) {
  unsigned permuted = 0;
  for (unsigned position = 0; position < 8; ++position) {
    if ((byte >> kKeyBitOrder[position] & 1U) != 0) permuted |= 1U << (7 - position);
  }
  return static_cast<UINT8>(permuted);
}

constexpr bool PermutationIsItsOwnInverse() {
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (PermuteKeyByte(PermuteKeyByte(static_cast<UINT8>(byte))) != byte) return false;
  }
  return true;
}

static_assert(PermutationIsItsOwnInverse(), "one routine decodes and encodes only if the table is its own inverse");
static_assert(sizeof(FP_CONFIG_RECORD) == 6, "the record is six bytes");

std::string HexBytes(const std::vector<uint8_t>& data) {
  std::string text;
  for (uint8_t byte : data) text += HexDigits(byte, 2);
  return text;
}

std::string FlagsText(UINT8 flags) {
  std::string text = "Flags " + HexNumber(flags, 2) + " ";
  UINT8 others = static_cast<UINT8>(flags & ~(FP_CONFIG_FLAG_LOCKED | FP_CONFIG_FLAG_SECONDARY));
  if (flags == 0) return text + "NONE";
  std::string names;
  if ((flags & FP_CONFIG_FLAG_LOCKED) != 0) names += "LOCKED";
  if ((flags & FP_CONFIG_FLAG_SECONDARY) != 0) names += (names.empty() ? "" : "|") + std::string("SECONDARY");
  if (others != 0) names += (names.empty() ? "" : "|") + HexNumber(others, 2);
  return text + names;
}

std::string EncodingText(UINT8 encoding) {
  const char* name = encoding == FP_CONFIG_ENCODING_PLAIN      ? "PLAIN"
                     : encoding == FP_CONFIG_ENCODING_PERMUTED ? "PERMUTED"
                                                               : "UNKNOWN";
  return "Encoding " + HexNumber(encoding, 2) + " " + name;
}

std::string VariableHead(const wchar_t* name, UINT32 attributes, size_t size) {
  return VariableNameText(name) + " Attributes " + HexNumber(attributes, 8) + " Size " + std::to_string(size);
}

}  // namespace

UINT32 TransformLockKey(UINT8 encoding, UINT32 key) {
  if (encoding != FP_CONFIG_ENCODING_PERMUTED) return key;
  UINT32 transformed = 0;
  for (unsigned index = 0; index < FP_CONFIG_KEY_SIZE; ++index) {
    transformed |= static_cast<UINT32>(PermuteKeyByte(static_cast<UINT8>(key >> (8 * index)))) << (8 * index);
  }
  return transformed;
}

std::string SecurityStatusLine(UINT32 attributes, const std::vector<uint8_t>& data) {
  std::string line = VariableHead(SECURITY_STATUS_VARIABLE_NAME, attributes, data.size()) + " Data " + HexBytes(data);
  // The driver reads exactly one byte; any other size keeps it from loading.
  if (data.size() != SECURITY_STATUS_SIZE) return line + " UNREADABLE";
  return line + (data[0] == SECURITY_STATUS_ENABLED ? " ENABLED" : " DISABLED");
}

std::string RecordLine(UINT32 attributes, const std::vector<uint8_t>& data, bool showKey) {
  // Bytes past a short record read as zero, as the driver's buffer holds them.
  uint8_t record[sizeof(FP_CONFIG_RECORD)] = {};
  for (size_t index = 0; index < sizeof record && index < data.size(); ++index) record[index] = data[index];
  UINT8 flags = record[OFFSET_OF(FP_CONFIG_RECORD, Flags)];
  UINT8 encoding = record[OFFSET_OF(FP_CONFIG_RECORD, Encoding)];
  std::string line = VariableHead(FP_CONFIG_VARIABLE_NAME, attributes, data.size()) + " " + FlagsText(flags) + " " +
                     EncodingText(encoding);
  if (!showKey) return line + " LockKey HIDDEN";
  UINT32 stored = 0;
  for (unsigned index = 0; index < FP_CONFIG_KEY_SIZE; ++index)
    stored |= static_cast<UINT32>(record[index]) << (8 * index);
  return line + " LockKey " + HexNumber(TransformLockKey(encoding, stored), 8) + " Data " + HexBytes(data);
}

}  // namespace tessaloran::os
