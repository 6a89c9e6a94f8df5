#include "LineText.h"

#include "InputError.h"

namespace tessaloran {
namespace {

// The blanks between tokens; SplitTokens spells the same three.
constexpr std::string_view kBlanks = " \t\r";

}  // namespace

bool ReadLine(std::istream& in, std::string& line) {
  line.clear();
  std::istream::sentry ready(in, true);
  if (!ready) return false;
  std::streambuf& buffer = *in.rdbuf();
  for (;;) {
    std::streambuf::int_type c = buffer.sbumpc();
    if (std::streambuf::traits_type::eq_int_type(c, std::streambuf::traits_type::eof())) {
      in.setstate(std::ios_base::eofbit);
      return !line.empty();
    }
    if (c == '\n') return true;
    if (line.size() == kMaxLineLength) {
      throw InputError("line longer than " + std::to_string(kMaxLineLength) + " characters");
    }
    line.push_back(std::streambuf::traits_type::to_char_type(c));
  }
}

std::string_view LineContent(std::string_view line) {
  line = line.substr(0, line.find('#'));
  size_t first = line.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  size_t last = line.find_last_not_of(kBlanks);
  return line.substr(first, last - first + 1);
}

std::vector<std::string_view> SplitTokens(std::string_view content) {
  // Room for the tokens of most commands, so that one allocation holds them.
  constexpr size_t kUsualTokens = 4;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  std::vector<std::string_view> tokens;
  tokens.reserve(kUsualTokens);
  const char* end = content.data() + content.size();
  for (const char* at = content.data(); at != end;) {
    if (blank(*at)) {
      ++at;
      continue;
    }
    const char* start = at;
    while (at != end && !blank(*at)) ++at;
    tokens.emplace_back(start, static_cast<size_t>(at - start));
  }
  return tokens;
}

}  // namespace tessaloran
