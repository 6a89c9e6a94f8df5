#include "KeyInput.h"

#include "NumberText.h"

namespace tessaloran::os {
namespace {

// Longer than any key line; a longer first line is refused unread.
constexpr size_t kMaximumLine = 128;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Overwrites the key's text before its memory is given back; the writes go
// through a volatile pointer so that the compiler keeps them.
void Scrub(std::string& text) {
  volatile char* bytes = text.data();
  for (size_t index = 0; index < text.size(); ++index) bytes[index] = '\0';
}

// The text of a key, scrubbed when it goes out of scope.
struct KeyText {
  std::string text;
  KeyText() = default;
  KeyText(const KeyText&) = delete;
  KeyText& operator=(const KeyText&) = delete;
  ~KeyText() { Scrub(text); }
};

}  // namespace

std::optional<uint32_t> ReadKey(std::istream& in, const std::string& source, std::string& error) {
  KeyText key;
  std::string& line = key.text;
  line.reserve(kMaximumLine + 1);  // no reallocation leaves a copy behind
  char c = 0;
  while (line.size() <= kMaximumLine && in.get(c) && c != '\n') line += c;
  if (line.size() > kMaximumLine) {
    error = "the key on " + source + " is longer than a key can be";
    return std::nullopt;
  }
  size_t begin = 0;
  size_t end = line.size();
  while (begin < end && IsBlank(line[begin])) ++begin;
  while (end > begin && IsBlank(line[end - 1])) --end;
  if (begin == end) {
    error = "no key on " + source + " (give it as a number from 0 to 0xFFFFFFFF)";
    return std::nullopt;
  }
  std::optional<uint64_t> value =
      number_text::ParseNumber(std::string_view(line).substr(begin, end - begin), 0xFFFFFFFF).value;
  if (!value) {
    error = "the key on " + source + " is not a number from 0 to 0xFFFFFFFF (decimal, or hex with 0x)";
    return std::nullopt;
  }
  return static_cast<uint32_t>(*value);
}

}  // namespace tessaloran::os
