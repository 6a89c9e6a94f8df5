// Variable data as people and tools write it in hex: contiguous
// ("87E2A4C00101"), spaced ("87 E2 A4 C0 01 01"), or the dump lines that the
// UEFI Shell's dmpstore prints
//   "  00000000: 87 E2 A4 C0 01 01                                *......*"
// (a dash between the eighth and ninth byte) and that efivar prints
//   "00000000  87 e2 a4 c0 01 01                                 |......|"
// over as many lines as the data takes, so that a dump can be pasted back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tessaloran::fpconfig {

// The most bytes accepted: far above any variable a store takes (whose own
// limit then applies), small enough that a runaway input is refused.
inline constexpr size_t kMaxHexDataBytes = 1 << 20;

// The bytes. A line's first word is an offset, and left out, when it ends
// in ':' or when it is eight hex digits whose value is the count of bytes
// before it; the text from the first '*' or '|' of a line on is its
// character column. Throws InputError naming the line and the word for
// anything else.
std::vector<uint8_t> ParseHexData(std::string_view text);

}  // namespace tessaloran::fpconfig
