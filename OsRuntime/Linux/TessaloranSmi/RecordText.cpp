#include "RecordText.h"

#include <algorithm>

#include "Efivarfs.h"
#include "NumberText.h"

namespace tessaloran::os {

using number_text::HexDigits;
using number_text::HexNumber;
namespace {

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

std::string SecurityStatusLine(UINT32 attributes, const std::vector<uint8_t>& data) {
  std::string line = VariableHead(SECURITY_STATUS_VARIABLE_NAME, attributes, data.size()) + " Data " + HexBytes(data);
  // The driver reads exactly one byte; any other size keeps it from loading.
  if (data.size() != SECURITY_STATUS_SIZE) return line + " UNREADABLE";
  return line + (data[0] == SECURITY_STATUS_ENABLED ? " ENABLED" : " DISABLED");
}

std::string RecordLine(UINT32 attributes, const std::vector<uint8_t>& data, bool showKey) {
  // Bytes past a short record read as zero, as the driver's buffer holds them.
  FP_CONFIG_RECORD record{};
  auto* bytes = reinterpret_cast<uint8_t*>(&record);
  std::copy_n(data.begin(), std::min(data.size(), sizeof record), bytes);
  std::string line = VariableHead(FP_CONFIG_VARIABLE_NAME, attributes, data.size()) + " " + FlagsText(record.Flags) +
                     " " + EncodingText(record.Encoding);
  if (!showKey) {
    line += " LockKey HIDDEN";
  } else {
    // An unknown encoding leaves the key bytes as stored, as the driver uses
    // them.
    ApplyKeyEncoding(record.Encoding, record.LockKey, FP_CONFIG_KEY_SIZE);
    line += " LockKey " + HexNumber(FpConfigKeyFromBytes(record.LockKey), 8) + " Data " + HexBytes(data);
  }
  // The driver reads five or six bytes: a longer record does not fit its
  // buffer, a shorter one has no room for the lock flag and the whole key.
  // Either loads unlocked, and every change answers EFI_DEVICE_ERROR.
  if (data.size() < FP_CONFIG_RECORD_MINIMUM_SIZE || data.size() > sizeof(FP_CONFIG_RECORD)) line += " UNREADABLE";
  return line;
}

}  // namespace tessaloran::os
