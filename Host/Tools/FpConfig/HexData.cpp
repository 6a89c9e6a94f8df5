/*
 * Turns hex text into bytes one line at a time: the character column is cut off, the rest is split
 * at white space, a leading offset word is dropped, and each remaining word is split at its dashes
 * into runs of digit pairs. Bytes from all lines go into one vector, whose current length also
 * decides whether a bare eight-digit word is an offset. The first bad word throws, so the caller
 * gets no partial result.
 */
#include "HexData.h"

#include <cctype>
#include <sstream>
#include <string>

#include "InputError.h"

namespace tessaloran::fpconfig {
namespace {

bool AllHex(std::string_view word) {
  for (char c : word) {
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  // An empty word fails, which is how ParseHexData refuses a leading or a doubled dash.
  return !word.empty();
}

uint8_t PairValue(std::string_view pair) { return static_cast<uint8_t>(std::stoul(std::string(pair), nullptr, 16)); }

}  // namespace

std::vector<uint8_t> ParseHexData(std::string_view text) {
  std::vector<uint8_t> bytes;
  size_t lineNumber = 0;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    ++lineNumber;
    if (size_t column = line.find_first_of("*|"); column != std::string::npos) line.erase(column);
    std::istringstream words(line);
    std::vector<std::string> tokens;
    for (std::string word; words >> word;) tokens.push_back(word);
    if (tokens.empty()) continue;

    const std::string& first = tokens.front();
    // A colon marks an offset whatever its value. Without one the word could be data, so the value
    // must match and another word must follow: after 16 bytes "00000010 87" adds one byte, after
    // 15 it adds five.
    bool offset =
        (first.size() > 1 && first.back() == ':' && AllHex(std::string_view(first).substr(0, first.size() - 1))) ||
        (tokens.size() > 1 && first.size() == 8 && AllHex(first) && std::stoul(first, nullptr, 16) == bytes.size());
    for (size_t index = offset ? 1 : 0; index < tokens.size(); ++index) {
      std::string_view rest = tokens[index];
      while (!rest.empty()) {
        size_t dash = rest.find('-');
        std::string_view piece = rest.substr(0, dash);
        if (!AllHex(piece) || piece.size() % 2 != 0) {
          throw InputError("hex data, line " + std::to_string(lineNumber) + ": '" + tokens[index] +
                           "' is not hex bytes (two digits a byte)");
        }
        for (size_t at = 0; at < piece.size(); at += 2) bytes.push_back(PairValue(piece.substr(at, 2)));
        if (bytes.size() > kMaxHexDataBytes) {
          throw InputError("hex data of more than " + std::to_string(kMaxHexDataBytes) + " bytes");
        }
        rest = dash == std::string_view::npos ? std::string_view() : rest.substr(dash + 1);
      }
    }
  }
  return bytes;
}

}  // namespace tessaloran::fpconfig
