// Numbers as the package's command lines read and write them: decimal
// digits, or hex digits after 0x, no sign, no space; written in upper-case
// hex.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaloran::number_text {

enum class NumberError {
  kNotANumber,  // a character that is no digit of the number's base, or no digits
  kOutOfRange,  // a number, but above the maximum
};

// The value of `text`, or why it has none. A text that holds a character
// outside its base is not a number, however long it is.
struct ReadNumber {
  std::optional<uint64_t> value;
  NumberError error = NumberError::kNotANumber;
};
ReadNumber ParseNumber(std::string_view text, uint64_t maximum);

// `value` as at least `digits` hex digits, upper case, without "0x".
std::string HexDigits(uint64_t value, int digits);

// "0x" and HexDigits.
inline std::string HexNumber(uint64_t value, int digits) { return "0x" + HexDigits(value, digits); }

}  // namespace tessaloran::number_text
