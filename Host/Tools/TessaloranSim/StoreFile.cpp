/*
 * Turns a text store of variables into a list and back, one variable a line as name, GUID,
 * attributes and data. Reading goes from the file through its lines to single fields, and a fault
 * in a field gains its source and line number on the way out. Writing builds the whole text first
 * and then hands it over to replace the file. A missing file is told apart from an unreadable one.
 */
#include "StoreFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "AtomicFile.h"
#include "GuidText.h"
#include "HexText.h"
#include "InputError.h"
#include "LineText.h"

namespace tessaloran::sim {
namespace {

constexpr size_t kFieldsPerLine = 4;

// Accepts 0x21 to 0x7E except '#'. With no space in it, a name stays one field of its line.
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

std::string NameText(const std::u16string& name) {
  std::string text;
  for (char16_t c : name) {
    // The names come from a store file or from the driver's own two
    // variables; anything else could not be read back.
    if (!IsNameCharacter(c)) throw std::runtime_error("variable name cannot be written to a store file");
    text.push_back(static_cast<char>(c));
  }
  return text;
}

StoredVariable ParseStoreLine(std::string_view content) {
  std::vector<std::string_view> fields = SplitTokens(content);
  // Must come before the indexing below, which relies on exactly four fields.
  if (fields.size() != kFieldsPerLine) {
    throw InputError("expected NAME GUID ATTRS HEX, found " + std::to_string(fields.size()) + " field" +
                     (fields.size() == 1 ? "" : "s"));
  }
  StoredVariable stored;
  stored.name = ParseName(fields[0]);
  stored.guid = ParseGuid(fields[1]);
  stored.variable.attributes = ParseNumber32(fields[2]);
  stored.variable.data = ParseByteString(fields[3]);
  if (std::optional<std::string> reason = WhyUpstreamCannotHold(stored.variable)) throw InputError(*reason);
  return stored;
}

// Attributes and data don't count: two lines with the same name and GUID but different data are
// still a repeat.
bool SameVariable(const StoredVariable& a, const StoredVariable& b) { return a.name == b.name && a.guid == b.guid; }

}  // namespace

std::vector<StoredVariable> ParseStoreText(std::istream& in, const std::string& source) {
  std::vector<StoredVariable> variables;
  std::string line;
  for (size_t number = 1; std::getline(in, line); ++number) {
    std::string_view content = LineContent(line);
    if (content.empty()) continue;
    try {
      StoredVariable stored = ParseStoreLine(content);
      if (std::any_of(variables.begin(), variables.end(),
                      [&](const StoredVariable& earlier) { return SameVariable(earlier, stored); })) {
        throw InputError("variable '" + NameText(stored.name) + "' repeated");
      }
      variables.push_back(std::move(stored));
    } catch (const InputError& error) {
      throw LocatedInputError(source, number, error.what());
    }
  }
  // getline ends the loop at end of file and on a read error alike; only this check keeps a partly
  // read store from passing as complete.
  if (in.bad()) throw UnreadableSource(source, "input error");
  return variables;
}

std::string StoreText(const std::vector<StoredVariable>& variables) {
  std::string text = "# tessaloran-sim variable store: NAME GUID ATTRS HEX\n";
  for (const StoredVariable& stored : variables) {
    text += NameText(stored.name) + " " + GuidText(stored.guid) + " " + HexWord32(stored.variable.attributes) + " " +
            HexBytes(stored.variable.data) + "\n";
  }
  return text;
}

std::optional<std::vector<StoredVariable>> ReadStoreFile(const std::filesystem::path& file) {
  std::error_code error;
  // When existence can't be determined, error is set and the open below gets to report the
  // failure, instead of the store passing as absent.
  if (!std::filesystem::exists(file, error) && !error) return std::nullopt;
  if (std::filesystem::is_directory(file, error)) {
    throw UnreadableSource(file.string(), std::strerror(EISDIR));
  }
  std::ifstream in(file);
  if (!in) throw UnreadableSource(file.string(), std::strerror(errno));
  return ParseStoreText(in, file.string());
}

void WriteStoreFile(const std::filesystem::path& file, const std::vector<StoredVariable>& variables) {
  // The text is complete before the write begins, so a name that StoreText refuses throws with the
  // file untouched.
  WriteFileAtomically(file, StoreText(variables));
}

}  // namespace tessaloran::sim
