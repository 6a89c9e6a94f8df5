// What scenario and store files share about a line: '#' starts a comment
// that runs to the end of the line, and blanks (space, tab, a CR left by a
// CRLF file) separate tokens.
#pragma once

#include <string_view>
#include <vector>

namespace tessaloran {

// The line without its comment and surrounding blanks; empty for a blank or
// comment-only line.
std::string_view LineContent(std::string_view line);

std::vector<std::string_view> SplitTokens(std::string_view content);

}  // namespace tessaloran
