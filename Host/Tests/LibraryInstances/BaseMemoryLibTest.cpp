// The host BaseMemoryLib's CopyMem and ZeroMem, which move words where upstream's
// BaseMemoryLib does: every alignment, every length around a word, and
// overlaps in both directions must give what memmove() and memset() give.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <numeric>

extern "C" {
#include <Library/BaseMemoryLib.h>
#include <Uefi.h>
}

namespace {

constexpr size_t kBufferSize = 64;

// The buffer holds 0, 1, 2, ... so that a byte moved to the wrong place shows.
struct alignas(8) Bytes {
  std::array<uint8_t, kBufferSize> data;
  Bytes() { std::iota(data.begin(), data.end(), uint8_t{0}); }
};

TEST(BaseMemoryLib, CopyMemEqualsMemmoveForEveryAlignmentLengthAndOverlap) {
  // Offsets 0, 4 and 8 are word-aligned and odd ones are not; lengths run
  // past one and two words so that the tail after the words is copied too.
  for (size_t destination = 0; destination <= 12; ++destination) {
    for (size_t source = 0; source <= 12; ++source) {
      for (size_t length = 0; length <= 24; ++length) {
        SCOPED_TRACE(testing::Message() << "destination " << destination << " source " << source << " length "
                                        << length);
        Bytes copied;
        Bytes expected;
        EXPECT_EQ(CopyMem(copied.data.data() + destination, copied.data.data() + source, length),
                  copied.data.data() + destination);
        std::memmove(expected.data.data() + destination, expected.data.data() + source, length);
        ASSERT_EQ(copied.data, expected.data);
      }
    }
  }
}

TEST(BaseMemoryLib, CopyMemBetweenSeparateBuffersLeavesTheSourceAlone) {
  Bytes source;
  std::array<uint8_t, kBufferSize> destination{};
  CopyMem(destination.data() + 8, source.data.data(), 24);
  for (size_t index = 0; index < kBufferSize; ++index) {
    EXPECT_EQ(destination[index], (index >= 8 && index < 32) ? index - 8 : 0u) << "byte " << index;
  }
  EXPECT_EQ(source.data, Bytes().data);
}

TEST(BaseMemoryLib, ZeroMemClearsExactlyTheRangeAtEveryAlignmentAndLength) {
  for (size_t offset = 0; offset <= 12; ++offset) {
    for (size_t length = 0; length <= 24; ++length) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << " length " << length);
      Bytes cleared;
      Bytes expected;
      EXPECT_EQ(ZeroMem(cleared.data.data() + offset, length), cleared.data.data() + offset);
      std::memset(expected.data.data() + offset, 0, length);
      ASSERT_EQ(cleared.data, expected.data);
    }
  }
}

}  // namespace
