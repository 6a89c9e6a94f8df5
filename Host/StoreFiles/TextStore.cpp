/*
 * Holds a variable store as a list of text lines, where a line that defines a variable carries its
 * parsed form beside its text. Parsing reads the input line by line, turns what LineContent leaves
 * into a variable and refuses a repeated name and GUID; lookups, updates and deletions then scan
 * that same list. Writing out joins the line texts, so a line nobody changed comes out with the
 * text it was read with. Whatever changes a line must therefore set its text and its variable
 * together, or the next write and the next lookup would disagree.
 */
#include "TextStore.h"

#include <algorithm>
#include <sstream>

#include "GuidText.h"
#include "HexText.h"
#include "InputError.h"
#include "LineText.h"

namespace tessaloran::storage {
namespace {

constexpr size_t kFieldsPerLine = 4;
constexpr const char* kHeaderComment = "# tessaloran-sim variable store: NAME GUID ATTRS HEX\n";

// Accepts 0x21 to 0x7E without '#'. A blank would split the name into two fields, and '#' would
// turn the rest of the line into a comment.
bool IsNameCharacter(char16_t c) { return c > u' ' && c < 0x7F && c != u'#'; }

std::u16string ParseName(std::string_view text) {
  std::u16string name;
  for (char c : text) {
    if (!IsNameCharacter(static_cast<unsigned char>(c))) {
      throw InputError("bad variable name '" + std::string(text) + "' (printable ASCII only)");
    }
    name.push_back(static_cast<char16_t>(c));
  }
  return name;
}

// Narrows each UTF-16 unit to one char, which loses nothing only for names that passed
// IsNameCharacter. ParseStoreLine and Put check the name before it gets here.
std::string NameText(const std::u16string& name) {
  std::string text(name.size(), ' ');
  std::transform(name.begin(), name.end(), text.begin(), [](char16_t c) { return static_cast<char>(c); });
  return text;
}

StoredVariable ParseStoreLine(std::string_view content) {
  std::vector<std::string_view> fields = SplitTokens(content);
  if (fields.size() != kFieldsPerLine) {
    throw InputError("expected NAME GUID ATTRS HEX, found " + std::to_string(fields.size()) + " field" +
                     (fields.size() == 1 ? "" : "s"));
  }
  StoredVariable stored;
  stored.name = ParseName(fields[0]);
  stored.guid = ParseGuid(fields[1]);
  stored.attributes = ParseNumber32(fields[2]);
  stored.data = ParseByteString(fields[3]);
  // The same check as in Put, so a file edited by hand cannot bring in attributes or a data size
  // that Put would refuse.
  if (std::optional<std::string> reason = WhyNoStoreHolds(stored.attributes, stored.data.size())) {
    throw InputError(*reason);
  }
  return stored;
}

std::string VariableText(const StoredVariable& variable) {
  return NameText(variable.name) + " " + GuidText(variable.guid) + " " + HexWord32(variable.attributes) + " " +
         HexBytes(variable.data);
}

// The comment at the end of a variable's line, with the blanks before it,
// or nothing.
std::string_view TrailingComment(std::string_view line) {
  // A name cannot contain '#', so in a variable's line the first one starts the comment.
  size_t hash = line.find('#');
  if (hash == std::string_view::npos) return {};
  // Searches back from the character before '#' for the last non-blank, the end of the HEX field.
  // For "N G 0x00000007 01  # note" the result is "  # note", with both blanks, so the comment
  // keeps its distance when the fields are rewritten.
  size_t start = line.find_last_not_of(" \t", hash == 0 ? 0 : hash - 1);
  return line.substr(start == std::string_view::npos ? 0 : start + 1);
}

}  // namespace

// all_of holds for an empty range, so the empty name needs its own test; written out, it would
// leave a line of three fields.
bool IsTextStoreName(std::u16string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), IsNameCharacter);
}

TextStore TextStore::Parse(std::istream& in, const std::string& source) {
  TextStore store;
  // Keeps Text() from putting the header comment in front of text that was read, which would add
  // another header at each rewrite.
  store.parsed_ = true;
  std::string line;
  for (size_t number = 1;; ++number) {
    try {
      if (!ReadLine(in, line)) break;
    } catch (const InputError& error) {
      throw LocatedInputError(source, number, error.what());
    }
    std::string_view content = LineContent(line);
    // The line is copied rather than moved, because `content` is still parsed below. Comment and
    // blank lines are kept with no variable.
    Line kept{line, std::nullopt};
    if (!content.empty()) {
      try {
        StoredVariable stored = ParseStoreLine(content);
        // Searches the lines kept so far, so the later of two equal keys is the one reported.
        // Thrown inside the try, the error gets the source and line number like a syntax error.
        if (store.Find(stored.name, stored.guid)) throw InputError("variable '" + NameText(stored.name) + "' repeated");
        kept.variable = std::move(stored);
      } catch (const InputError& error) {
        throw LocatedInputError(source, number, error.what());
      }
    }
    store.lines_.push_back(std::move(kept));
  }
  // Tells a failed stream from the end of the input, so that a partly read store is not returned
  // as a whole one.
  if (in.bad()) throw UnreadableSource(source, "input error");
  return store;
}

TextStore TextStore::Parse(std::string_view text, const std::string& source) {
  std::istringstream in{std::string(text)};
  return Parse(in, source);
}

std::vector<StoredVariable> TextStore::Variables() const {
  std::vector<StoredVariable> variables;
  for (const Line& line : lines_) {
    if (line.variable) variables.push_back(*line.variable);
  }
  return variables;
}

std::optional<StoredVariable> TextStore::Find(std::u16string_view name, const EFI_GUID& guid) const {
  auto found = std::find_if(lines_.begin(), lines_.end(), [&](const Line& line) {
    return line.variable && line.variable->name == name && line.variable->guid == guid;
  });
  return found == lines_.end() ? std::nullopt : found->variable;
}

void TextStore::Put(const StoredVariable& variable) {
  // What a line could not be read back as is refused here, so that a text
  // store never writes a file it then refuses.
  if (!IsTextStoreName(variable.name)) {
    throw InputError("variable name cannot be kept in a text store (printable ASCII only, no '#')");
  }
  if (variable.data.size() > kMaxByteStringLength) {
    throw InputError("variable of " + std::to_string(variable.data.size()) +
                     " bytes cannot be kept in a text store (at most " + std::to_string(kMaxByteStringLength) + ")");
  }
  if (std::optional<std::string> reason = WhyNoStoreHolds(variable.attributes, variable.data.size())) {
    throw InputError(*reason);
  }
  for (Line& line : lines_) {
    if (line.variable && line.variable->SameKey(variable)) {
      // Putting an equal variable leaves the line untouched, including spacing or digit case that
      // VariableText would write differently.
      if (*line.variable == variable) return;
      // The comment is a view into line.text, so it is copied into the new string before the
      // assignment replaces that text.
      line.text = VariableText(variable) + std::string(TrailingComment(line.text));
      line.variable = variable;
      return;
    }
  }
  lines_.push_back({VariableText(variable), variable});
}

// The comment at the end of the line goes with it. One erase is enough, since Parse refuses
// repeated keys and Put replaces in place.
bool TextStore::Erase(std::u16string_view name, const EFI_GUID& guid) {
  auto found = std::find_if(lines_.begin(), lines_.end(), [&](const Line& line) {
    return line.variable && line.variable->name == name && line.variable->guid == guid;
  });
  if (found == lines_.end()) return false;
  lines_.erase(found);
  return true;
}

std::string TextStore::Text() const {
  std::string text = parsed_ ? "" : kHeaderComment;
  // Ends each line with a newline, so a file whose last line had none gains one when rewritten.
  for (const Line& line : lines_) text += line.text + "\n";
  return text;
}

}  // namespace tessaloran::storage
