// Numbers on tessaloran-smi's command line and in a key: decimal digits, or
// hex digits after 0x, no sign, as the package's other tools read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaloran::os {

// nullopt when `text` is not such a number or is larger than `maximum`.
std::optional<uint64_t> ParseNumber(std::string_view text, uint64_t maximum);

// `value` as at least `digits` hex digits, upper case, without "0x".
std::string HexDigits(uint64_t value, int digits);

// "0x" and HexDigits.
inline std::string HexNumber(uint64_t value, int digits) { return "0x" + HexDigits(value, digits); }

}  // namespace tessaloran::os
