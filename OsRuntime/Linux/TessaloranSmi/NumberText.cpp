/*
 * Parses unsigned decimal or 0x numbers up to a given limit, and prints hex padded with zeros to a
 * minimum width.
 */
#include "NumberText.h"

namespace tessaloran::os {

std::optional<uint64_t> ParseNumber(std::string_view text, uint64_t maximum) {
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  std::string_view digits = text.substr(hex ? 2 : 0);
  uint64_t base = hex ? 16 : 10;
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    uint64_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint64_t>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = static_cast<uint64_t>(c - 'a') + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = static_cast<uint64_t>(c - 'A') + 10;
    } else {
      return std::nullopt;
    }
    // The limit is tested before multiplying. With maximum 255 in decimal, 25 followed by 5 passes
    // (250 / 10 = 25), and 25 followed by 6 is refused (249 / 10 = 24).
    if (value > (maximum - digit) / base) return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

std::string HexDigits(uint64_t value, int digits) {
  std::string text;
  for (; value != 0 || static_cast<int>(text.size()) < digits; value >>= 4) {
    text.insert(text.begin(), "0123456789ABCDEF"[value & 0xF]);
  }
  return text;
}

}  // namespace tessaloran::os
