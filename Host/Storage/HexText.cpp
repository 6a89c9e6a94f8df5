/*
 * Reads numbers and byte strings out of text tokens and formats values back as upper-case hex.
 * ParseKeyWord goes through ParseNumber32 to ParseNumber, so syntax and range are judged in one
 * place, and ParseByteString shares its digit decoder. Bad input ends in an InputError that quotes
 * the token, cut short if it is long. On the way out, HexWord32 and HexNumber both end in
 * HexDigits.
 */
#include "HexText.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "InputError.h"

namespace tessaloran {
namespace {

std::optional<unsigned> HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return std::nullopt;
}

// A byte string can be thousands of digits long; a message quotes its start.
std::string Quoted(std::string_view token) {
  constexpr size_t kShown = 24;
  if (token.size() <= kShown) return "'" + std::string(token) + "'";
  return "'" + std::string(token.substr(0, kShown)) + "...'";
}

}  // namespace

uint64_t ParseNumber(std::string_view token, uint64_t maximum) {
  // A bare "0x" is not taken as a prefix: it is read as decimal and fails at the 'x'. A leading
  // zero alone does not mean octal, so "010" is ten.
  bool hex = token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X');
  std::string_view digits = hex ? token.substr(2) : token;
  unsigned base = hex ? 16 : 10;
  if (digits.empty()) throw InputError("bad number " + Quoted(token));

  // Overflow of 64 bits and values above `maximum` are the same error to
  // the user, so accumulation stops at the first digit past the limit.
  bool overflow = false;
  uint64_t value = 0;
  for (char c : digits) {
    std::optional<unsigned> digit = HexDigitValue(c);
    // Checked for every digit, even after an overflow, so a stray character late in a long token
    // is still a bad number. The base test is what turns away 'a' in a decimal token.
    if (!digit || *digit >= base) throw InputError("bad number " + Quoted(token));
    // Tests value * base + digit against the 64-bit maximum without computing it. In decimal,
    // after 1844674407370955161 a further 5 just fits, while a 6 lowers the quotient to
    // 1844674407370955160 and sets overflow.
    if (value > (std::numeric_limits<uint64_t>::max() - *digit) / base) overflow = true;
    if (!overflow) value = value * base + *digit;
  }
  if (overflow || value > maximum) {
    throw InputError("number " + Quoted(token) + " out of range (at most " + HexNumber(maximum, 1) + ")");
  }
  return value;
}

uint32_t ParseNumber32(std::string_view token) {
  return static_cast<uint32_t>(ParseNumber(token, std::numeric_limits<uint32_t>::max()));
}

uint32_t ParseKeyWord(std::string_view token) {
  uint32_t value = ParseNumber32(token);
  bool hex = token.size() > 1 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X');
  // One digit means the same in both radices and passes. "10" is refused, with 0x10 and 0x0000000A
  // offered as the two readings.
  if (!hex && token.size() > 1) {
    throw InputError(Quoted(token) + " has no radix: write it in hex after 0x (0x" + std::string(token) +
                     "; the decimal " + std::string(token) + " is " + HexWord32(value) + ")");
  }
  return value;
}

std::vector<uint8_t> ParseByteString(std::string_view token) {
  if (!std::all_of(token.begin(), token.end(), [](char c) { return HexDigitValue(c).has_value(); })) {
    throw InputError("bad hex byte string " + Quoted(token));
  }
  if (token.size() % 2 != 0) throw InputError("odd number of hex digits in byte string " + Quoted(token));
  // The limit counts bytes, not digits, and is applied before any memory is reserved. An empty
  // token passes each check and gives an empty vector.
  if (token.size() / 2 > kMaxByteStringLength) {
    throw InputError("byte string of " + std::to_string(token.size() / 2) + " bytes is over " +
                     std::to_string(kMaxByteStringLength));
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(token.size() / 2);
  for (size_t i = 0; i < token.size(); i += 2) {
    // The checks above guarantee that both optionals hold a value and that i + 1 is in range.
    bytes.push_back(static_cast<uint8_t>(*HexDigitValue(token[i]) << 4 | *HexDigitValue(token[i + 1])));
  }
  return bytes;
}

std::string HexBytes(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (uint8_t byte : bytes) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0xF]);
  }
  return text;
}

std::string HexWord32(uint32_t value) { return HexNumber(value, 8); }

std::string HexDigits(uint64_t value, int minDigits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string digits;
  // Digits come out lowest first and are reversed below: 0x1A2 with four digits is pushed as 2, A,
  // 1, 0 and returned as "01A2". minDigits only pads, never cuts; zero with minDigits 0 gives an
  // empty string.
  for (; value != 0 || static_cast<int>(digits.size()) < minDigits; value >>= 4) digits.push_back(kDigits[value & 0xF]);
  return std::string(digits.rbegin(), digits.rend());
}

std::string HexNumber(uint64_t value, int minDigits) { return "0x" + HexDigits(value, minDigits); }

}  // namespace tessaloran
