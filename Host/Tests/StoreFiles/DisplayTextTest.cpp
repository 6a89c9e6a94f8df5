// Untrusted text as the tools print it: nothing that forges a line, cuts a
// message or drives a terminal gets through raw, and the rest is kept.
#include <gtest/gtest.h>

#include "DisplayText.h"

namespace tessaloran::storage_tests {
namespace {

TEST(DisplayText, SpellsOutWhatCouldForgeALineOrDriveATerminal) {
  // U+202E, the right-to-left override, in UTF-8; spelled out so that this
  // source does not hold one.
  const std::string rightToLeft = {'\xE2', '\x80', '\xAE'};
  struct Case {
    std::string in;
    std::string shown;
  };
  const Case cases[] = {
      {"Boot0001", "Boot0001"},
      {"line\nvar forged", "line\\x0Avar forged"},
      {std::string("cut\0here", 8), "cut\\x00here"},
      {"\x1B[31mred", "\\x1B[31mred"},
      {"tab\tcr\rdel\x7F", "tab\\x09cr\\x0Ddel\\x7F"},
      {"\xFF\xFEnot UTF-8", "\\xFF\\xFEnot UTF-8"},
      {"\xC0\xAF", "\\xC0\\xAF"},       // an overlong '/'
      {"csi\xC2\x9B", "csi\\u{009B}"},  // C1 control
      {"abc" + rightToLeft + "cba", "abc\\u{202E}cba"},
      {"caf\xC3\xA9 \\ \xF0\x9F\x94\x91", "caf\xC3\xA9 \\ \xF0\x9F\x94\x91"},  // kept as typed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(DisplayText(c.in), c.shown);
    EXPECT_EQ(DisplayText(DisplayText(c.in)), c.shown) << "escaping twice changes nothing";
  }
  EXPECT_EQ(DisplayField("A attrs=0x7"), "A\\x20attrs=0x7");
  EXPECT_EQ(DisplayLines("one\x1B\ntwo\n"), "one\\x1B\ntwo\n");
}

}  // namespace
}  // namespace tessaloran::storage_tests
