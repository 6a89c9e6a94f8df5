#include "LineText.h"

namespace tessaloran {
namespace {

constexpr std::string_view kBlanks = " \t\r";

}  // namespace

std::string_view LineContent(std::string_view line) {
  line = line.substr(0, line.find('#'));
  size_t first = line.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  size_t last = line.find_last_not_of(kBlanks);
  return line.substr(first, last - first + 1);
}

std::vector<std::string_view> SplitTokens(std::string_view content) {
  std::vector<std::string_view> tokens;
  size_t position = 0;
  while ((position = content.find_first_not_of(kBlanks, position)) != std::string_view::npos) {
    size_t end = content.find_first_of(kBlanks, position);
    if (end == std::string_view::npos) end = content.size();
    tokens.push_back(content.substr(position, end - position));
    position = end;
  }
  return tokens;
}

}  // namespace tessaloran
