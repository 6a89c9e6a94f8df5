// The replay lines a divergence prints, pinned as the simulator reads them.
#include <gtest/gtest.h>

#include "ScenarioText.h"

namespace tessaloran::differential_tests {
namespace {

using model::BootCall;
using model::PlanFaultsCall;
using model::PutRecordCall;
using model::PutStatusCall;
using model::SmiCall;
using model::StoreOperation;

// The text is compared character by character. An SMI's function has at least two hex digits and
// grows as needed, as 0x1FF does, while argument and Result are padded to eight. A boot's
// protocols are given back after it in the order they were taken away.
TEST(ScenarioText, EveryCallAsTheLineThatReplaysIt) {
  struct Case {
    model::Call call;
    // May hold several lines, with no newline after the last.
    const char* line;
  };
  const Case cases[] = {
      {BootCall{}, "boot"},
      {BootCall{false, true}, "protocol dispatcher missing\nboot\nprotocol dispatcher present"},
      {BootCall{true, false, true}, "protocol variable missing\nboot ignore-depex\nprotocol variable present"},
      {BootCall{false, false},
       "protocol dispatcher missing\nprotocol variable missing\nboot\nprotocol dispatcher present\n"
       "protocol variable present"},
      {BootCall{true, true, true}, "boot ignore-depex"},
      {model::ExitBootServicesCall{}, "exit-boot-services"},
      {SmiCall{0x85, 0xDEADBEEF, 0}, "smi 0x85 0xDEADBEEF 0x00000000"},
      {SmiCall{0x1FF, 1, 0x80000000}, "smi 0x1FF 0x00000001 0x80000000"},
      {PutStatusCall{std::vector<uint8_t>{1}}, "status 01"},
      {PutStatusCall{std::nullopt}, "status missing"},
      {PutRecordCall{std::vector<uint8_t>{0x0A, 0xB0, 0, 0, 3, 1}, 0x7}, "record 0AB000000301 attrs=0x7"},
      {PutRecordCall{std::nullopt, 0x7}, "record missing"},
      {PlanFaultsCall{StoreOperation::kGet, 2, 1}, "fail get 2 after 1"},
      {PlanFaultsCall{StoreOperation::kSet, 0, 0}, "fail set 0 after 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(lockstep::ScenarioLine(c.call), c.line);
  }
}

// No bytes is not the same as no variable: std::nullopt has the word "missing", but a variable
// that exists with zero bytes has no spelling.
TEST(ScenarioText, CallsTheLanguageCannotSayBecomeComments) {
  EXPECT_EQ(lockstep::ScenarioLine(PutRecordCall{std::vector<uint8_t>{}, 0x3}).front(), '#');
  EXPECT_EQ(lockstep::ScenarioLine(PutStatusCall{std::vector<uint8_t>{}}).front(), '#');
}

// The script puts a newline after each call's text, which ScenarioLine leaves off, and then adds
// the two show commands.
TEST(ScenarioText, ScriptEndsByShowingStateAndRecord) {
  EXPECT_EQ(lockstep::ScenarioScript({BootCall{}, SmiCall{0x88, 0, 0}}),
            "boot\nsmi 0x88 0x00000000 0x00000000\nshow state\nshow record\n");
}

}  // namespace
}  // namespace tessaloran::differential_tests
