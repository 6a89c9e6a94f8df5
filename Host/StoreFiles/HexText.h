// Numbers and byte strings as scenario and store files spell them, and the
// upper-case hex forms the simulator prints.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaloran {

// Longest byte string accepted in any input: far above the six-byte record,
// small enough that a runaway line cannot grow the store without bound.
inline constexpr size_t kMaxByteStringLength = 4096;

// A hex digit of either case.
bool IsHexDigit(char c);

// "0x" followed by hex digits, or decimal digits, at most `maximum`. Throws
// InputError for anything else.
uint64_t ParseNumber(std::string_view token, uint64_t maximum);
uint32_t ParseNumber32(std::string_view token);
// A lock key, or an SMI Argument that may be one: hex after 0x, or a single
// decimal digit. A key is not shown back where it is set, so a number that
// reads differently in decimal and in hex is refused rather than read in
// decimal; the message gives both readings.
uint32_t ParseKeyWord(std::string_view token);

// Contiguous hex digits, two per byte, at most kMaxByteStringLength bytes.
// Throws InputError for anything else.
std::vector<uint8_t> ParseByteString(std::string_view token);

// Upper-case hex: bytes as contiguous digit pairs, a 32-bit word as
// "0x" and eight digits, any number as "0x" and at least `minDigits` digits.
std::string HexBytes(const std::vector<uint8_t>& bytes);
std::string HexWord32(uint32_t value);
std::string HexNumber(uint64_t value, int minDigits);
// The digits alone, at least `minDigits` of them.
std::string HexDigits(uint64_t value, int minDigits);

// The same forms appended to a line being built, for the output written
// once per SMI, which builds no string of its own for its numbers.
void AppendHexDigits(std::string& text, uint64_t value, int minDigits);
void AppendHexNumber(std::string& text, uint64_t value, int minDigits);
void AppendHexBytes(std::string& text, const uint8_t* bytes, size_t count);
void AppendDecimal(std::string& text, uint64_t value);
// The hex digits written at `out`, which has room for at least
// kMaxHexDigits and `minDigits` characters; returns the end of what it wrote.
inline constexpr int kMaxHexDigits = 16;
char* WriteHexDigits(char* out, uint64_t value, int minDigits);

}  // namespace tessaloran
