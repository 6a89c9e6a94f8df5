// Upper-case hex as the bench prints numbers and bytes: "0x" and at least
// `digits` digits for a number, two digits a byte for a byte string.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessaloran::lockstep {

inline std::string HexNumber(uint64_t value, unsigned digits) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (text.size() < digits) text.insert(0, digits - text.size(), '0');
  return "0x" + text;
}

inline std::string HexByteString(const std::vector<uint8_t>& bytes) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(2 * bytes.size());
  for (uint8_t byte : bytes) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0xF]);
  }
  return text;
}

}  // namespace tessaloran::lockstep
