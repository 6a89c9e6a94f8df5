// What scenario and store files share about a line: '#' starts a comment
// that runs to the end of the line, and blanks (space, tab, a CR left by a
// CRLF file) separate tokens.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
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

// The lines of a stream, read a buffer at a time and handed out in place,
// for a reader of many lines (a scenario of a million SMIs): no line is
// copied out. Reads wait for the source only when no whole line is
// buffered, and then take what the source has ready, so that a line that
// has arrived is handed out without waiting for the lines after it.
class LineReader {
 public:
  explicit LineReader(std::istream& in);

  // The next line, without its newline, valid until the next call; nothing
  // at the end of the input. Throws InputError for a line longer than
  // kMaxLineLength, having buffered no more than a read past it, and
  // std::ios_base::failure when the input cannot be read.
  std::optional<std::string_view> Next();

  // Whether Next() may have to wait for the source: no whole line is
  // buffered and the source cannot say that more is ready (a terminal, or a
  // pipe whose writer waits for this output).
  bool NextMayWait() const;

 private:
  // Moves the partial line to the front and reads what the source has
  // ready after it; false at the end of the input.
  bool Fill();
  // The newline that ends the next buffered line, or nullptr when no whole
  // line is buffered. Kept once found: NextMayWait() and Next() both ask.
  const char* BufferedNewline() const;

  std::istream& in_;
  std::vector<char> buffer_;
  size_t begin_ = 0;  // the first character not handed out
  size_t end_ = 0;    // past the last character read
  static constexpr size_t kNoNewline = ~size_t{0};
  mutable size_t newline_ = kNoNewline;  // where BufferedNewline() found it
};

// The line without its comment and surrounding blanks; empty for a blank or
// comment-only line.
std::string_view LineContent(std::string_view line);

std::vector<std::string_view> SplitTokens(std::string_view content);

// The first token of `rest`, which moves past it; empty when only blanks
// are left.
std::string_view NextToken(std::string_view& rest);

}  // namespace tessaloran
