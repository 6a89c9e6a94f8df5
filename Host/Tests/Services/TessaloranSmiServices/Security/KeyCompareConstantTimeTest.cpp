// The release service compares the presented key with the held one in time
// independent of both. Under valgrind memcheck the test marks both keys
// undefined before the comparison: memcheck then reports every conditional
// jump, conditional move or address computed from key bits, so a comparison
// that branches on the keys (an early exit at the first differing byte, say)
// fails the valgrind pass. Outside valgrind the same table checks the answers.
#include <gtest/gtest.h>
#include <valgrind/memcheck.h>

#include <array>
#include <cstdint>

#include "TessaloranSmiServices.h"

namespace {

using Key = std::array<UINT8, FP_CONFIG_KEY_SIZE>;

struct KeyPair {
  const char* what;
  Key presented;
  Key held;
  bool equal;
};

// Pairs that differ in one byte at each position, in one bit at the ends of
// the byte, in every byte, and equal pairs at the extremes: an early-exit or
// partly compared key gets at least one of them wrong.
const KeyPair kKeyPairs[] = {
    {"both zero", {0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}, true},
    {"both all ones", {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}, true},
    {"same mixed key", {0x78, 0x56, 0x34, 0x12}, {0x78, 0x56, 0x34, 0x12}, true},
    {"byte 0 differs", {0x79, 0x56, 0x34, 0x12}, {0x78, 0x56, 0x34, 0x12}, false},
    {"byte 1 differs", {0x78, 0x57, 0x34, 0x12}, {0x78, 0x56, 0x34, 0x12}, false},
    {"byte 2 differs", {0x78, 0x56, 0x35, 0x12}, {0x78, 0x56, 0x34, 0x12}, false},
    {"byte 3 differs", {0x78, 0x56, 0x34, 0x13}, {0x78, 0x56, 0x34, 0x12}, false},
    {"top bit of the last byte", {0x00, 0x00, 0x00, 0x80}, {0x00, 0x00, 0x00, 0x00}, false},
    {"lowest bit of the first byte", {0x00, 0x00, 0x00, 0x00}, {0x01, 0x00, 0x00, 0x00}, false},
    {"every byte differs", {0x00, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF}, false},
    {"bytes swapped", {0x12, 0x34, 0x56, 0x78}, {0x78, 0x56, 0x34, 0x12}, false},
};

// Runs the comparison with both keys secret to memcheck; only the status
// handed back is declassified, after the call.
EFI_STATUS CompareSecretKeys(Key presented, Key held) {
  VALGRIND_MAKE_MEM_UNDEFINED(presented.data(), presented.size());
  VALGRIND_MAKE_MEM_UNDEFINED(held.data(), held.size());
  EFI_STATUS status = CompareLockKeys(presented.data(), held.data());
  VALGRIND_MAKE_MEM_DEFINED(&status, sizeof status);
  return status;
}

TEST(KeyCompareConstantTime, AnswersWithoutBranchingOnEitherKey) {
  for (const KeyPair& pair : kKeyPairs) {
    SCOPED_TRACE(pair.what);
    EXPECT_EQ(CompareSecretKeys(pair.presented, pair.held), pair.equal ? EFI_SUCCESS : EFI_SECURITY_VIOLATION);
  }
}

TEST(KeyCompareConstantTime, AnswersTheSameForEitherOrder) {
  for (const KeyPair& pair : kKeyPairs) {
    SCOPED_TRACE(pair.what);
    EXPECT_EQ(CompareSecretKeys(pair.held, pair.presented), CompareSecretKeys(pair.presented, pair.held));
  }
}

// Every single-bit difference, so that no bit of any byte is left out of the
// verdict.
TEST(KeyCompareConstantTime, RefusesEverySingleBitDifference) {
  const Key held = {0xA5, 0x5A, 0x0F, 0xF0};
  for (size_t bit = 0; bit < size_t{FP_CONFIG_KEY_SIZE} * 8; ++bit) {
    SCOPED_TRACE(bit);
    Key presented = held;
    presented[bit / 8] = static_cast<UINT8>(presented[bit / 8] ^ (1U << (bit % 8)));
    EXPECT_EQ(CompareSecretKeys(presented, held), EFI_SECURITY_VIOLATION);
  }
}

}  // namespace
