// The text store: the platform's variables kept between runs, one a line,
//   NAME GUID ATTRS HEX
// e.g. "OrvaneSecurityStatus 6FFDA036-D369-48D9-99A7-4BD7C3102D2C 0x00000007 01",
// with '#' comments and blank lines. Names are printable ASCII.
//
// A rewrite keeps the file as the user wrote it: comment and blank lines stay
// where they were, a changed variable keeps its line (and the comment at its
// end), a deleted one loses its line, and new ones are added at the end.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "StoredVariable.h"

namespace tessaloran::storage {

class TextStore {
 public:
  TextStore() = default;

  // Parses store text. Throws LocatedInputError naming `source` and the line
  // of the first malformed or repeated variable.
  static TextStore Parse(std::istream& in, const std::string& source);
  static TextStore Parse(std::string_view text, const std::string& source);

  std::vector<StoredVariable> Variables() const;
  std::optional<StoredVariable> Find(std::u16string_view name, const EFI_GUID& guid) const;

  // Adds or replaces a variable; throws InputError for a variable a line
  // cannot hold (its name, more data than a line is read with) or that no
  // store holds (WhyNoStoreHolds).
  void Put(const StoredVariable& variable);
  // False when there was no such variable.
  bool Erase(std::u16string_view name, const EFI_GUID& guid);

  // The store as text; a store that was not read from text starts with a
  // header comment.
  std::string Text() const;

 private:
  struct Line {
    std::string text;                        // as read, or as last written
    std::optional<StoredVariable> variable;  // absent for comments and blanks
  };

  std::vector<Line> lines_;
  bool parsed_ = false;
};

// Whether a variable name can be kept in a text store.
bool IsTextStoreName(std::u16string_view name);

}  // namespace tessaloran::storage
