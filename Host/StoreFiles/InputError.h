// Errors in what the user gave the simulator: a scenario, a store file.
// Token-level parsers throw InputError with the message alone; the line
// readers add where it happened, so every diagnostic names its file and line.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "DisplayText.h"

namespace tessaloran {

// The message is kept as DisplayText shows it: input quoted in it cannot
// forge a line, cut the message at a NUL or reach the terminal raw.
class InputError : public std::runtime_error {
 public:
  explicit InputError(const std::string& message) : std::runtime_error(DisplayText(message)) {}
};

// An input error with its place: `line` is missing for errors about the file
// as a whole (it cannot be read).
class LocatedInputError : public std::runtime_error {
 public:
  LocatedInputError(const std::string& source, std::optional<size_t> line, const std::string& message)
      : std::runtime_error(DisplayText(message)), source_(DisplayText(source)), line_(line) {}

  const std::string& Source() const { return source_; }
  std::optional<size_t> Line() const { return line_; }

 private:
  std::string source_;
  std::optional<size_t> line_;
};

// A source that cannot be read at all, with the system's reason.
inline LocatedInputError UnreadableSource(const std::string& source, const std::string& reason) {
  return LocatedInputError(source, std::nullopt, "cannot read: " + reason);
}

}  // namespace tessaloran
