#include "DisplayText.h"

#include <cstdint>

#include "HexText.h"

namespace tessaloran {
namespace {

void AppendByte(std::string& out, unsigned char byte) {
  out += "\\x";
  AppendHexDigits(out, byte, 2);
}

// The length of the well-formed UTF-8 sequence at `at` and its code point,
// or 0 when the bytes there are not one.
size_t DecodeUtf8(std::string_view text, size_t at, uint32_t& codePoint) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  // The lead byte's top bits give the length: 0xC3 starts two bytes. A continuation byte in this
  // place gives 0.
  size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  // The mask keeps the lead byte's payload bits. For C3 A9 that is 3, and the loop makes it (3 <<
  // 6) | 0x29 = 0xE9.
  codePoint = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
  }
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // Refuses longer encodings than needed, such as C0 AF for '/', as well as surrogates and values
  // past the Unicode range.
  if (codePoint < kSmallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
  return length;
}

bool Hidden(uint32_t codePoint) {
  return (codePoint >= 0x80 && codePoint <= 0x9F) || codePoint == 0x2028 || codePoint == 0x2029 ||
         (codePoint >= 0x202A && codePoint <= 0x202E) || (codePoint >= 0x2066 && codePoint <= 0x2069);
}

std::string Escape(std::string_view text, bool spaces) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    auto byte = static_cast<unsigned char>(text[at]);
    // Must come before decoding: ASCII controls are valid one-byte sequences, and Hidden does not
    // list them.
    if (byte < 0x20 || byte == 0x7F || (spaces && byte == ' ')) {
      AppendByte(out, byte);
      ++at;
      continue;
    }
    uint32_t codePoint = 0;
    size_t length = DecodeUtf8(text, at, codePoint);
    // Only one byte is skipped, so a good character right after a broken sequence survives: E2 41
    // becomes \xE2 followed by A.
    if (length == 0) {
      AppendByte(out, byte);
      ++at;
    } else if (Hidden(codePoint)) {
      out += "\\u{" + HexDigits(codePoint, 4) + "}";
      at += length;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

}  // namespace

std::string DisplayText(std::string_view text) { return Escape(text, false); }

std::string DisplayField(std::string_view text) { return Escape(text, true); }

std::string DisplayLines(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    size_t end = text.find('\n');
    out += DisplayText(text.substr(0, end));
    // The last piece had no newline, so none is added. A CR before a newline belongs to the line
    // and shows as \x0D.
    if (end == std::string_view::npos) break;
    out += '\n';
    text.remove_prefix(end + 1);
  }
  return out;
}

}  // namespace tessaloran
