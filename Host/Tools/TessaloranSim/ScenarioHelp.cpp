/*
 * Generates the scenario part of the help text from ScenarioCommandTable, walking the table once
 * for forms and summaries and once for output lines. Usage and prints keep their own line breaks
 * through Indented, while summaries and the general paragraphs are refilled by Wrapped. A new row
 * in the table therefore appears here without a change to this code.
 */
#include "ScenarioHelp.h"

#include <string_view>

#include "HexText.h"
#include "LineText.h"
#include "ScenarioParser.h"

namespace tessaloran::sim {
namespace {

constexpr size_t kWidth = 79;
constexpr std::string_view kFormIndent = "  ";
constexpr std::string_view kTextIndent = "      ";

// Each line of `text`, indented.
std::string Indented(std::string_view text, std::string_view indent) {
  std::string result;
  // Empty text gives no line at all, so a command whose prints is empty adds nothing to the output
  // section.
  while (!text.empty()) {
    size_t end = text.find('\n');
    result += std::string(indent) + std::string(text.substr(0, end)) + "\n";
    // npos needs its own case: npos + 1 wraps to 0 and would keep the loop on the same line
    // forever.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return result;
}

// The words of `text`, filled into lines of at most kWidth columns.
std::string Wrapped(std::string_view text, std::string_view indent) {
  std::string result;
  std::string line(indent);
  for (std::string_view word : SplitTokens(text)) {
    // A line breaks only if it already holds a word, so a word wider than the line stands alone,
    // uncut. With 70 columns used, a word of 8 fits (70 + 1 + 8 = 79) and one of 9 starts a new
    // line.
    if (line.size() > indent.size() && line.size() + 1 + word.size() > kWidth) {
      result += line + "\n";
      line = indent;
    }
    if (line.size() > indent.size()) line += ' ';
    line += word;
  }
  return result + line + "\n";
}

}  // namespace

std::string ScenarioLanguageHelp() {
  // The limits come from the constants, so the help follows them when they change.
  std::string lexical =
      "Scenario language (run FILE): one command a line; '#' starts a comment to the end of the line; "
      "blank lines are ignored; a line has at most " +
      std::to_string(kMaxLineLength) +
      " characters. Numbers are decimal, or hex with 0x, except the Argument word of smi and comm, which may "
      "be a key: hex with 0x, or a single digit (12345678 is refused, not read in decimal); byte strings are "
      "contiguous hex digits, "
      "two per byte, at most " +
      std::to_string(kMaxByteStringLength) +
      " bytes. Each command runs as soon as its line is read, and what it prints is out before "
      "the next line is waited for.";
  std::string help = "\n" + Wrapped(lexical, "") + "\n";
  for (const ScenarioCommandSyntax& command : ScenarioCommandTable()) {
    help += Indented(command.usage, kFormIndent) + Wrapped(command.summary, kTextIndent);
  }

  help += "\nOutput lines (standard output, one for each command that prints):\n";
  for (const ScenarioCommandSyntax& command : ScenarioCommandTable()) help += Indented(command.prints, kFormIndent);
  help += Wrapped(
      "The first result= of an smi line is the Result word on entry, the second the word on return; G and S count "
      "the variable calls of that boot or SMI, failed ones included, and S also the rewrites of the same data that "
      "upstream's variable service answers without writing the flash (show traffic counts those apart). `run` prints "
      "no echo of the commands; `demo` "
      "prints each command as a \"# COMMAND\" line before its output.",
      "");
  return help;
}

}  // namespace tessaloran::sim
