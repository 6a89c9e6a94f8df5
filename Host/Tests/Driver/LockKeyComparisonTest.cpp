// The release key comparison, called directly: it is written without
// branches on the key bytes, so its verdict is checked against the plain
// byte-by-byte comparison it replaces.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>
#include <string>

#include "TessaloranSmiServices.h"

namespace tessaloran::driver_tests {
namespace {

using Key = std::array<UINT8, 4>;

// Compares CompareLockKeys with std::array equality in two ways: exhaustively for one changed
// byte, and by random sampling for several. KeyText serves failure messages only.
std::string KeyText(const Key& key) {
  // Four two-digit bytes, three spaces and the terminator fill the 12 characters exactly.
  char text[12];
  std::snprintf(text, sizeof text, "%02x %02x %02x %02x", key[0], key[1], key[2], key[3]);
  return text;
}

EFI_STATUS ExpectedVerdict(const Key& a, const Key& b) { return a == b ? EFI_SUCCESS : EFI_SECURITY_VIOLATION; }

TEST(CompareLockKeys, AgreesWithByteEqualityForEveryValueAtEveryPosition) {
  // Each base meets 4 x 256 neighbours. One value per position equals the base byte, so the
  // success verdict is exercised as well as the 255 differing ones.
  for (const Key& base : {Key{0x78, 0x56, 0x34, 0x12}, Key{0, 0, 0, 0}, Key{0xFF, 0xFF, 0xFF, 0xFF}}) {
    for (size_t position = 0; position < base.size(); ++position) {
      // The counter is wider than a byte because a UINT8 would wrap to 0 before reaching 256 and
      // the loop would not end.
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

TEST(CompareLockKeys, AgreesWithByteEqualityForKeysDifferingInSeveralBytes) {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<unsigned> byte(0, 255);
  // Two independent random keys would almost never match. Keeping each byte half the time makes
  // about one pair in sixteen equal and spreads the rest over one to four differing bytes.
  std::bernoulli_distribution keepByte(0.5);
  for (int round = 0; round < 20000; ++round) {
    Key a{};
    Key b{};
    for (size_t i = 0; i < a.size(); ++i) {
      a[i] = static_cast<UINT8>(byte(random));
      b[i] = keepByte(random) ? a[i] : static_cast<UINT8>(byte(random));
    }

    ASSERT_EQ(CompareLockKeys(a.data(), b.data()), ExpectedVerdict(a, b))
        << "round " << round << ": " << KeyText(a) << " against " << KeyText(b);
  }
}

}  // namespace
}  // namespace tessaloran::driver_tests
