// The bit permutation a record with the permuted encoding applies to each
// key byte. It is its own inverse, so one function both decodes and encodes.
#pragma once

#include <array>
#include <cstdint>

namespace tessaloran::model {

// Output bit 7 - j comes from input bit kKeyBitSource[j].
inline constexpr std::array<uint8_t, 8> kKeyBitSource = {4, 1, 2, 7, 0, 5, 6, 3};

constexpr uint8_t PermuteKeyByte(uint8_t in) {
  uint8_t out = 0;
  for (unsigned j = 0; j < 8; ++j) {
    if ((in >> kKeyBitSource[j]) & 1u) out = static_cast<uint8_t>(out | (1u << (7 - j)));
  }
  return out;
}

constexpr bool PermutationUndoesItself() {
  for (unsigned value = 0; value < 256; ++value) {
    if (PermuteKeyByte(PermuteKeyByte(static_cast<uint8_t>(value))) != value) return false;
  }
  return true;
}
static_assert(PermutationUndoesItself(), "decoding and encoding share one permutation");

// The four key bytes as a word, turned between stored and plain form.
constexpr uint32_t TranslateKey(uint32_t word, uint8_t encoding) {
  if (encoding != 1) return word;
  uint32_t out = 0;
  for (unsigned i = 0; i < 4; ++i) out |= uint32_t{PermuteKeyByte(static_cast<uint8_t>(word >> (8 * i)))} << (8 * i);
  return out;
}

}  // namespace tessaloran::model
