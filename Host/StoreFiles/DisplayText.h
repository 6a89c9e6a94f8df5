// Text from outside (variable names read from an image, scenario lines, file
// names, arguments) as every output and error line shows it: what could
// forge a line or drive a terminal is spelled out instead of sent.
//
// Control characters (C0, DEL and C1), the line and paragraph separators and
// the bidirectional overrides and isolates become \xHH (one a byte, for the
// ASCII controls and for bytes that are not UTF-8) or \u{HHHH}; everything
// else, backslashes included, is kept. Escaping text twice gives what
// escaping it once gives, so a message may be escaped where it is made and
// again where it is printed.
#pragma once

#include <string>
#include <string_view>

namespace tessaloran {

std::string DisplayText(std::string_view text);

// DisplayText, with spaces also as \x20: for a field of a line whose fields
// are separated by spaces, such as a variable name in a listing.
std::string DisplayField(std::string_view text);

// DisplayText of each line of `text`, the line ends kept.
std::string DisplayLines(std::string_view text);

}  // namespace tessaloran
