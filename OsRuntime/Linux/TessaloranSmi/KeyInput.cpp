#include "KeyInput.h"

#include "NumberText.h"

namespace tessaloran::os {
namespace {

// Longer than any key line; a longer first line is refused unread.
constexpr size_t kMaximumLine = 128;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::optional<uint32_t> ReadKey(std::istream& in, const std::string& source, std::string& error) {
  std::string line;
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
  std::optional<uint64_t> key = ParseNumber(std::string_view(line).substr(begin, end - begin), 0xFFFFFFFF);
  if (!key) {
    error = "the key on " + source + " is not a number from 0 to 0xFFFFFFFF (decimal, or hex with 0x)";
    return std::nullopt;
  }
  return static_cast<uint32_t>(*key);
}

}  // namespace tessaloran::os
