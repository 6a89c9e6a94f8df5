// The numbers every command line of the package reads, and the hex it
// writes them in.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "NumberText.h"

namespace tessaloran::number_text {
namespace {

struct NumberCase {
  const char* text;
  uint64_t maximum;
  std::optional<uint64_t> value;
  NumberError error;  // when there is no value
};

class ParseNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumberTest, ReadsTheValueOrSaysWhyNot) {
  const NumberCase& c = GetParam();
  ReadNumber read = ParseNumber(c.text, c.maximum);
  EXPECT_EQ(read.value, c.value) << c.text;
  if (!c.value) {
    EXPECT_EQ(read.error, c.error) << c.text;
  }
}

constexpr uint64_t kMax64 = UINT64_MAX;
constexpr NumberError kNotANumber = NumberError::kNotANumber;
constexpr NumberError kOutOfRange = NumberError::kOutOfRange;

const NumberCase kCases[] = {
    {"0", kMax64, 0, kNotANumber},
    {"42", kMax64, 42, kNotANumber},
    {"0x1f", kMax64, 0x1F, kNotANumber},
    {"0X1F", kMax64, 0x1F, kNotANumber},
    // A leading zero is decimal, not octal.
    {"010", kMax64, 10, kNotANumber},
    {"18446744073709551615", kMax64, kMax64, kNotANumber},
    {"0xFFFFFFFFFFFFFFFF", kMax64, kMax64, kNotANumber},
    {"18446744073709551616", kMax64, std::nullopt, kOutOfRange},
    {"0x10000000000000000", kMax64, std::nullopt, kOutOfRange},
    {"0xFF", 0xFF, 0xFF, kNotANumber},
    {"0x100", 0xFF, std::nullopt, kOutOfRange},
    // A single digit above a maximum below the base is out of range, not
    // wrapped through the maximum.
    {"3", 3, 3, kNotANumber},
    {"5", 3, std::nullopt, kOutOfRange},
    {"0xA", 9, std::nullopt, kOutOfRange},
    // A character outside the base is reported as such even after the
    // digits have passed the maximum.
    {"99999999999999999999x", kMax64, std::nullopt, kNotANumber},
    {"", kMax64, std::nullopt, kNotANumber},
    {"0x", kMax64, std::nullopt, kNotANumber},
    {"-1", kMax64, std::nullopt, kNotANumber},
    {"+1", kMax64, std::nullopt, kNotANumber},
    {" 1", kMax64, std::nullopt, kNotANumber},
    {"1a", kMax64, std::nullopt, kNotANumber},
    {"0x1g", kMax64, std::nullopt, kNotANumber},
};

INSTANTIATE_TEST_SUITE_P(Texts, ParseNumberTest, ::testing::ValuesIn(kCases));

TEST(HexDigits, UpperCaseAndPaddedToTheWidthAsked) {
  EXPECT_EQ(HexDigits(0, 2), "00");
  EXPECT_EQ(HexDigits(0xab, 2), "AB");
  EXPECT_EQ(HexDigits(0x1234, 2), "1234");
  EXPECT_EQ(HexDigits(UINT64_MAX, 16), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(HexNumber(0x8000000000000000, 16), "0x8000000000000000");
  EXPECT_EQ(HexNumber(0xE, 8), "0x0000000E");
}

}  // namespace
}  // namespace tessaloran::number_text
