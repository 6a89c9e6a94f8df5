/*
 * Converts between a record's fields and its stored bytes, and checks the key's bit permutation.
 * EncodeRecord and DecodeRecord both call ApplyKeyEncoding in the same direction, so a permuted
 * key survives the round trip only while KeyBitOrderIsItsOwnInverse holds.
 */
#include "FpConfigRecord.h"

namespace tessaloran::fpconfig {
namespace {

std::u16string FromWide(const wchar_t* text) {
  std::u16string result;
  for (; *text != L'\0'; ++text) result.push_back(static_cast<char16_t>(*text));
  return result;
}

uint8_t PermutedByte(uint8_t byte) {
  PermuteKeyBits(&byte, 1);
  return byte;
}

}  // namespace

// Sends each bit through alone. An image of 0x06 fails because 0x06 & 0x05 is 0x04, so two bits
// are set; if two inputs share an image, landed misses a bit and is not 0xFF.
bool KeyBitOrderIsAPermutation() {
  unsigned landed = 0;
  for (unsigned bit = 0; bit < 8; ++bit) {
    unsigned image = PermutedByte(static_cast<uint8_t>(1U << bit));
    if (image == 0 || (image & (image - 1)) != 0) return false;
    landed |= image;
  }
  return landed == 0xFF;
}

bool KeyBitOrderIsItsOwnInverse() {
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (PermutedByte(PermutedByte(static_cast<uint8_t>(byte))) != byte) return false;
  }
  return true;
}

std::u16string FpConfigVariableName() { return FromWide(FP_CONFIG_VARIABLE_NAME); }
std::u16string SecurityStatusVariableName() { return FromWide(SECURITY_STATUS_VARIABLE_NAME); }

std::vector<uint8_t> EncodeRecord(uint32_t plainKey, uint8_t flags, uint8_t encoding) {
  // Zeroed so that no indeterminate byte is copied out with the struct.
  FP_CONFIG_RECORD record{};
  FpConfigKeyToBytes(plainKey, record.LockKey);
  ApplyKeyEncoding(encoding, record.LockKey, FP_CONFIG_KEY_SIZE);
  record.Flags = flags;
  record.Encoding = encoding;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  return std::vector<uint8_t>(bytes, bytes + sizeof record);
}

DecodedRecord DecodeRecord(const std::vector<uint8_t>& bytes) {
  DecodedRecord decoded;
  decoded.size = bytes.size();
  decoded.readFails = bytes.size() > kRecordSize || bytes.size() < FP_CONFIG_RECORD_MINIMUM_SIZE;

  // Short input is padded with zeros and long input cut off, so the fields can be shown even when
  // readFails is set.
  uint8_t buffer[kRecordSize] = {};
  for (size_t i = 0; i < kRecordSize && i < bytes.size(); ++i) buffer[i] = bytes[i];
  // Must be read before ApplyKeyEncoding changes the buffer in place.
  decoded.storedKey = FpConfigKeyFromBytes(buffer);
  decoded.flags = buffer[offsetof(FP_CONFIG_RECORD, Flags)];
  decoded.encoding = buffer[offsetof(FP_CONFIG_RECORD, Encoding)];
  // As the driver decodes: an unknown encoding leaves the bytes as stored.
  ApplyKeyEncoding(decoded.encoding, buffer, FP_CONFIG_KEY_SIZE);
  decoded.plainKey = FpConfigKeyFromBytes(buffer);

  if (!decoded.readFails) {
    decoded.loadsLock = (decoded.flags & FP_CONFIG_FLAG_LOCKED) != 0;
    decoded.loadsSecondary = (decoded.flags & FP_CONFIG_FLAG_SECONDARY) != 0;
    // Without the lock flag the loaded key is 0, though plainKey still shows the stored one.
    decoded.loadsKey = decoded.loadsLock ? decoded.plainKey : 0;
  }
  return decoded;
}

}  // namespace tessaloran::fpconfig
