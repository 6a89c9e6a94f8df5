/*
 * Converts between text and unsigned 64-bit numbers, with no state kept between calls. Reading
 * folds the digits into a running value and checks each step against the caller's maximum; writing
 * formats in base 16, then upper-cases and pads with zeros.
 */
#include "NumberText.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace tessaloran::number_text {
namespace {

std::optional<uint64_t> DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return static_cast<uint64_t>(c - '0');
  if (hex && c >= 'a' && c <= 'f') return static_cast<uint64_t>(c - 'a') + 10;
  if (hex && c >= 'A' && c <= 'F') return static_cast<uint64_t>(c - 'A') + 10;
  return std::nullopt;
}

}  // namespace

ReadNumber ParseNumber(std::string_view text, uint64_t maximum) {
  // A bare "0x" fails the length test, so it is read as decimal and rejected at the 'x'.
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  std::string_view digits = text.substr(hex ? 2 : 0);
  uint64_t base = hex ? 16 : 10;
  ReadNumber read;
  if (digits.empty()) return read;
  bool outOfRange = false;
  uint64_t value = 0;
  // The range check comes before the multiplication, so nothing wraps: with maximum 255, "256"
  // reaches the 6 with value 25, above (255 - 6) / 10 = 24.
  for (char c : digits) {
    std::optional<uint64_t> digit = DigitValue(c, hex);
    if (!digit) return read;
    // Past the maximum the scan goes on, so that a character outside the
    // base still makes the text no number at all.
    if (outOfRange || *digit > maximum || value > (maximum - *digit) / base) {
      outOfRange = true;
      continue;
    }
    value = value * base + *digit;
  }
  if (outOfRange) {
    read.error = NumberError::kOutOfRange;
  } else {
    read.value = value;
  }
  return read;
}

std::string HexDigits(uint64_t value, int digits) {
  // Sixteen hex digits hold any 64-bit value.
  char buffer[16];
  std::to_chars_result written = std::to_chars(buffer, buffer + sizeof(buffer), value, 16);
  std::string text(buffer, written.ptr);
  std::transform(text.begin(), text.end(), text.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
  if (static_cast<int>(text.size()) < digits) text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
  return text;
}

}  // namespace tessaloran::number_text
