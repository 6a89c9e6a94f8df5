#include "FpConfigRecord.h"

namespace tessaloran::fpconfig {
namespace {

std::u16string FromWide(const wchar_t* text) {
  std::u16string result;
  for (; *text != L'\0'; ++text) result.push_back(static_cast<char16_t>(*text));
  return result;
}

uint32_t KeyWord(const uint8_t* bytes) {
  uint32_t word = 0;
  for (size_t i = 0; i < FP_CONFIG_KEY_SIZE; ++i) word |= uint32_t{bytes[i]} << (8 * i);
  return word;
}

// What the driver's key decoding does: only the permuted encoding changes
// the bytes; every other value leaves them as stored.
void ApplyEncoding(uint8_t encoding, uint8_t* key) {
  if (encoding != FP_CONFIG_ENCODING_PERMUTED) return;
  for (size_t i = 0; i < FP_CONFIG_KEY_SIZE; ++i) key[i] = PermuteKeyByte(key[i]);
}

}  // namespace

std::u16string FpConfigVariableName() { return FromWide(FP_CONFIG_VARIABLE_NAME); }
std::u16string SecurityStatusVariableName() { return FromWide(SECURITY_STATUS_VARIABLE_NAME); }

std::vector<uint8_t> EncodeRecord(uint32_t plainKey, uint8_t flags, uint8_t encoding) {
  FP_CONFIG_RECORD record{};
  for (size_t i = 0; i < FP_CONFIG_KEY_SIZE; ++i) record.LockKey[i] = static_cast<UINT8>(plainKey >> (8 * i));
  ApplyEncoding(encoding, record.LockKey);
  record.Flags = flags;
  record.Encoding = encoding;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  return std::vector<uint8_t>(bytes, bytes + sizeof record);
}

DecodedRecord DecodeRecord(const std::vector<uint8_t>& bytes) {
  DecodedRecord decoded;
  decoded.size = bytes.size();
  decoded.readFails = bytes.size() > kRecordSize || bytes.size() < FP_CONFIG_RECORD_MINIMUM_SIZE;

  uint8_t buffer[kRecordSize] = {};
  for (size_t i = 0; i < kRecordSize && i < bytes.size(); ++i) buffer[i] = bytes[i];
  decoded.storedKey = KeyWord(buffer);
  decoded.flags = buffer[offsetof(FP_CONFIG_RECORD, Flags)];
  decoded.encoding = buffer[offsetof(FP_CONFIG_RECORD, Encoding)];
  ApplyEncoding(decoded.encoding, buffer);
  decoded.plainKey = KeyWord(buffer);

  if (!decoded.readFails) {
    decoded.loadsLock = (decoded.flags & FP_CONFIG_FLAG_LOCKED) != 0;
    decoded.loadsSecondary = (decoded.flags & FP_CONFIG_FLAG_SECONDARY) != 0;
    decoded.loadsKey = decoded.loadsLock ? decoded.plainKey : 0;
  }
  return decoded;
}

}  // namespace tessaloran::fpconfig
