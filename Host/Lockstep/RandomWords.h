// The 64-bit Mersenne Twister (std::mt19937_64), word for word, each word of
// its state twisted as it is drawn: a soak seeds one for every sequence and
// draws a hundred or two words from it, where the standard engine twists all
// 312 words at the first draw, on a branch that a random bit decides. The
// twist takes the words in the order the standard engine does, so the words
// drawn are the same for every seed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tessaloran::lockstep {

class RandomWords {
 public:
  using result_type = uint64_t;

  explicit RandomWords(uint64_t seed) {
    uint64_t word = seed;
    state_[0] = word;
    for (size_t index = 1; index < kWords; ++index) {
      word = kSeedMultiplier * (word ^ (word >> 62)) + index;
      state_[index] = word;
    }
  }

  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return UINT64_MAX; }

  result_type operator()() {
    size_t index = next_;
    next_ = index + 1 < kWords ? index + 1 : 0;
    return Temper(Twist(index));
  }

 private:
  static constexpr size_t kWords = 312;
  static constexpr size_t kShift = 156;
  static constexpr uint64_t kMatrix = 0xB5026F5AA96619E9ull;
  static constexpr uint64_t kUpper = ~uint64_t{0} << 31;
  static constexpr uint64_t kLower = ~kUpper;
  static constexpr uint64_t kSeedMultiplier = 6364136223846793005ull;

  // The word as the standard engine's twist leaves it, which twists the
  // words in order: those before this one are twisted already, those after
  // it not yet.
  uint64_t Twist(size_t index) {
    size_t neighbour = index + 1 < kWords ? index + 1 : 0;
    size_t ahead = index < kShift ? index + kShift : index - kShift;
    uint64_t joined = (state_[index] & kUpper) | (state_[neighbour] & kLower);
    uint64_t matrix = (uint64_t{0} - (joined & 1)) & kMatrix;  // no branch on a random bit
    uint64_t word = state_[ahead] ^ (joined >> 1) ^ matrix;
    state_[index] = word;
    return word;
  }

  static uint64_t Temper(uint64_t word) {
    word ^= (word >> 29) & 0x5555555555555555ull;
    word ^= (word << 17) & 0x71D67FFFEDA60000ull;
    word ^= (word << 37) & 0xFFF7EEE000000000ull;
    return word ^ (word >> 43);
  }

  std::array<uint64_t, kWords> state_;
  size_t next_ = 0;  // the word the next draw twists
};

}  // namespace tessaloran::lockstep
