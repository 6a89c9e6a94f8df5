#include "LineText.h"

#include <vector>

#include "InputError.h"

namespace tessaloran {
namespace {

// The blanks between tokens; SplitTokens spells the same three.
constexpr std::string_view kBlanks = " \t\r";

}  // namespace

bool ReadLine(std::istream& in, std::string& line) {
  // The stream's own line reader scans its buffer for the newline and copies
  // the line out in one piece. Its buffer has room for one character past
  // the longest line, which tells a line that is too long.
  thread_local std::vector<char> text(kMaxLineLength + 2);
  line.clear();
  if (!in.good()) return false;
  // A read error reaches the caller as the std::ios_base::failure that the
  // stream buffer threw, not only as the stream's bad bit.
  std::ios_base::iostate exceptions = in.exceptions();
  in.exceptions(exceptions | std::ios_base::badbit);
  try {
    in.getline(text.data(), static_cast<std::streamsize>(text.size()));
  } catch (...) {
    in.exceptions(exceptions);
    throw;
  }
  in.exceptions(exceptions);
  // The newline, when one ended the line, counts in gcount() but is not
  // stored; the line then leaves the stream good.
  bool newline = in.good();
  size_t stored = static_cast<size_t>(in.gcount()) - (newline ? 1 : 0);
  if (stored > kMaxLineLength) {
    throw InputError("line longer than " + std::to_string(kMaxLineLength) + " characters");
  }
  line.assign(text.data(), stored);
  return newline || stored > 0;
}

std::string_view LineContent(std::string_view line) {
  line = line.substr(0, line.find('#'));
  size_t first = line.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  size_t last = line.find_last_not_of(kBlanks);
  return line.substr(first, last - first + 1);
}

std::string_view NextToken(std::string_view& rest) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  const char* at = rest.data();
  const char* end = at + rest.size();
  while (at != end && blank(*at)) ++at;
  const char* start = at;
  while (at != end && !blank(*at)) ++at;
  rest = std::string_view(at, static_cast<size_t>(end - at));
  return {start, static_cast<size_t>(at - start)};
}

std::vector<std::string_view> SplitTokens(std::string_view content) {
  std::vector<std::string_view> tokens;
  for (std::string_view token = NextToken(content); !token.empty(); token = NextToken(content)) {
    tokens.push_back(token);
  }
  return tokens;
}

}  // namespace tessaloran
