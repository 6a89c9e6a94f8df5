// The release key comparison, called directly: it is written without
// branches on the key bytes, so its verdict is checked against the plain
// byte-by-byte comparison it replaces.

#include <gtest/gtest.h>

#include <array>
#include <iomanip>
#include <sstream>
#include <string>

#include "TessaloranSmiServices.h"

namespace tessaloran::driver_tests {
namespace {

using Key = std::array<UINT8, 4>;

std::string KeyText(const Key& key) {
  std::ostringstream text;
  text << std::hex << std::setfill('0');
  for (size_t i = 0; i < key.size(); ++i) text << (i > 0 ? " " : "") << std::setw(2) << int{key[i]};
  return text.str();
}

EFI_STATUS ExpectedVerdict(const Key& a, const Key& b) { return a == b ? EFI_SUCCESS : EFI_SECURITY_VIOLATION; }

TEST(CompareLockKeys, AgreesWithByteEqualityForEveryValueAtEveryPosition) {
  for (const Key& base : {Key{0x78, 0x56, 0x34, 0x12}, Key{0, 0, 0, 0}, Key{0xFF, 0xFF, 0xFF, 0xFF}}) {
    for (size_t position = 0; position < base.size(); ++position) {
      for (unsigned value = 0; value < 256; ++value) {
        Key other = base;
        other[position] = static_cast<UINT8>(value);
        SCOPED_TRACE("byte " + std::to_string(position) + " = " + std::to_string(value));

        EXPECT_EQ(CompareLockKeys(base.data(), other.data()), ExpectedVerdict(base, other));
        EXPECT_EQ(CompareLockKeys(other.data(), base.data()), ExpectedVerdict(base, other));
      }
    }
  }
}

// The same difference in several bytes at once: a comparison that folds the
// byte differences with XOR or a sum instead of OR would let these pass.
TEST(CompareLockKeys, RefusesKeysThatDifferInSeveralBytesAtOnce) {
  const Key base = {0x78, 0x56, 0x34, 0x12};
  for (unsigned positions = 1; positions < 16; ++positions) {
    for (unsigned delta = 1; delta < 256; ++delta) {
      Key other = base;
      for (size_t i = 0; i < other.size(); ++i) {
        if ((positions >> i) & 1u) other[i] = static_cast<UINT8>(other[i] ^ delta);
      }

      ASSERT_EQ(CompareLockKeys(base.data(), other.data()), EFI_SECURITY_VIOLATION)
          << KeyText(base) << " against " << KeyText(other);
    }
  }
  const Key shifted = {0x77, 0x57, 0x34, 0x12};  // one byte down, the next up
  EXPECT_EQ(CompareLockKeys(base.data(), shifted.data()), EFI_SECURITY_VIOLATION);
}

}  // namespace
}  // namespace tessaloran::driver_tests
