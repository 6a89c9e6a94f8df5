/*
 * Parses numbers and byte strings from text tokens, and writes values as hex or decimal text. The
 * parsers throw InputError with a shortened quote of the token, and both 32-bit ones rely on
 * ParseNumber for syntax and range. All hex output comes down to WriteHexDigits, which fills a
 * caller's buffer. The Append functions add to an existing string, and the functions that return a
 * string wrap them.
 */
#include "HexText.h"

#include <algorithm>
#include <charconv>
#include <iterator>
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

bool IsHexDigit(char c) { return HexDigitValue(c).has_value(); }

uint64_t ParseNumber(std::string_view token, uint64_t maximum) {
  // "0x" with nothing after it is left to the decimal reading, which stops at the 'x' and reports
  // a bad number.
  bool hex = token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X');
  std::string_view digits = hex ? token.substr(2) : token;
  const char* end = digits.data() + digits.size();
  uint64_t value = 0;
  // from_chars takes no sign, prefix or space for an unsigned value; a
  // digit it leaves unread is a bad number even past an overflow.
  auto [stop, error] = std::from_chars(digits.data(), end, value, hex ? 16 : 10);
  if (digits.empty() || stop != end || error == std::errc::invalid_argument) {
    throw InputError("bad number " + Quoted(token));
  }
  // On overflow from_chars leaves value at 0, so the comparison with maximum alone would accept
  // the token as zero. The error code has to be tested as well.
  if (error == std::errc::result_out_of_range || value > maximum) {
    throw InputError("number " + Quoted(token) + " out of range (at most " + HexNumber(maximum, 1) + ")");
  }
  return value;
}

uint32_t ParseNumber32(std::string_view token) {
  // The maximum passed here is what keeps the cast from losing bits.
  return static_cast<uint32_t>(ParseNumber(token, std::numeric_limits<uint32_t>::max()));
}

uint32_t ParseKeyWord(std::string_view token) {
  uint32_t value = ParseNumber32(token);
  bool hex = token.size() > 1 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X');
  // ParseNumber32 has already refused a bare "0x" and a lone letter, so a single character here is
  // a decimal digit, equal in either radix. Longer tokens need the prefix because "20" could mean
  // 0x20 or 0x14.
  if (!hex && token.size() > 1) {
    throw InputError(Quoted(token) + " has no radix: write it in hex after 0x (0x" + std::string(token) +
                     "; the decimal " + std::string(token) + " is " + HexWord32(value) + ")");
  }
  return value;
}

std::vector<uint8_t> ParseByteString(std::string_view token) {
  if (!std::all_of(token.begin(), token.end(), IsHexDigit)) {
    throw InputError("bad hex byte string " + Quoted(token));
  }
  if (token.size() % 2 != 0) throw InputError("odd number of hex digits in byte string " + Quoted(token));
  // Compares the decoded size and comes ahead of the reserve, so an oversized token allocates no
  // byte buffer.
  if (token.size() / 2 > kMaxByteStringLength) {
    throw InputError("byte string of " + std::to_string(token.size() / 2) + " bytes is over " +
                     std::to_string(kMaxByteStringLength));
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(token.size() / 2);
  for (size_t i = 0; i < token.size(); i += 2) {
    // The first digit of a pair is the high half: "4F" gives 4 << 4 | 15 = 79. Both dereferences
    // rely on the digit check above, and i + 1 on the even length.
    bytes.push_back(static_cast<uint8_t>(*HexDigitValue(token[i]) << 4 | *HexDigitValue(token[i + 1])));
  }
  return bytes;
}

// Writes at least minDigits digits at `out` and returns the position after the last one, with no
// terminating null. The caller must provide room for the larger of minDigits and the digits the
// value needs, which is at most 16.
char* WriteHexDigits(char* out, uint64_t value, int minDigits) {
  constexpr int kBitsPerDigit = 4;
  constexpr int kValueBits = 64;
  // The digits the value needs, one at least: to_chars writes them straight
  // after the zeros that pad them.
  int digits = value == 0 ? 1 : (kValueBits - __builtin_clzll(value) + kBitsPerDigit - 1) / kBitsPerDigit;
  for (int pad = digits; pad < minDigits; ++pad) *out++ = '0';
  char* end = std::to_chars(out, out + digits, value, 16).ptr;
  // to_chars writes lower-case letters; every hex form here is upper-case.
  for (char* at = out; at != end; ++at) {
    // In ASCII the decimal digits sort below 'a' and stay as they are.
    if (*at >= 'a') *at = static_cast<char>(*at - 'a' + 'A');
  }
  return end;
}

void AppendHexDigits(std::string& text, uint64_t value, int minDigits) {
  char digits[kMaxHexDigits];
  // Padding beyond the buffer's size goes straight into the string, and the min() below keeps
  // WriteHexDigits within the buffer.
  if (minDigits > kMaxHexDigits) text.append(static_cast<size_t>(minDigits - kMaxHexDigits), '0');
  text.append(digits, WriteHexDigits(digits, value, std::min(minDigits, kMaxHexDigits)));
}

void AppendHexNumber(std::string& text, uint64_t value, int minDigits) {
  text += "0x";
  AppendHexDigits(text, value, minDigits);
}

void AppendHexBytes(std::string& text, const uint8_t* bytes, size_t count) {
  // Makes room for two digits a byte up front, so the loop does not reallocate.
  text.reserve(text.size() + 2 * count);
  for (size_t index = 0; index < count; ++index) AppendHexDigits(text, bytes[index], 2);
}

void AppendDecimal(std::string& text, uint64_t value) {
  char digits[20];
  // Twenty digits hold any 64-bit value.
  text.append(digits, std::to_chars(std::begin(digits), std::end(digits), value).ptr);
}

std::string HexBytes(const std::vector<uint8_t>& bytes) {
  std::string text;
  AppendHexBytes(text, bytes.data(), bytes.size());
  return text;
}

// Always eight digits, leading zeros included: 10 becomes 0x0000000A.
std::string HexWord32(uint32_t value) { return HexNumber(value, 8); }

// Zero gives "0" even when minDigits is 0, as WriteHexDigits writes at least one digit.
std::string HexDigits(uint64_t value, int minDigits) {
  std::string digits;
  AppendHexDigits(digits, value, minDigits);
  return digits;
}

std::string HexNumber(uint64_t value, int minDigits) {
  std::string text;
  AppendHexNumber(text, value, minDigits);
  return text;
}

}  // namespace tessaloran
