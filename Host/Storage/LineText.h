// What scenario and store files share about a line: '#' starts a comment
// that runs to the end of the line, and blanks (space, tab, a CR left by a
// CRLF file) separate tokens.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace tessaloran {

// Longest line accepted, comment included: room for the longest byte string
// and a comment, and a bound on what one line can make the reader hold.
inline constexpr size_t kMaxLineLength = 65536;

// Reads the next line of `in` into `line`, without its newline; false at the
// end of the input. Throws InputError for a line longer than kMaxLineLength,
// having read no more of it than that, and std::ios_base::failure when the
// input cannot be read.
bool ReadLine(std::istream& in, std::string& line);

// The line without its comment and surrounding blanks; empty for a blank or
// comment-only line.
std::string_view LineContent(std::string_view line);

std::vector<std::string_view> SplitTokens(std::string_view content);

// The first token of `rest`, which moves past it; empty when only blanks
// are left.
std::string_view NextToken(std::string_view& rest);

}  // namespace tessaloran
