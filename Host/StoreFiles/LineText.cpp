#include "LineText.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "InputError.h"

namespace tessaloran {
namespace {

// The blanks between tokens: space, tab, and the CR a CRLF file leaves.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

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

namespace {

// What one read from the source may add at most: a pipe's or a file's
// buffer.
constexpr size_t kReadSize = size_t{64} * 1024;

}  // namespace

LineReader::LineReader(std::istream& in) : in_(in), buffer_(kMaxLineLength + 1 + kReadSize) {}

const char* LineReader::BufferedNewline() const {
  if (newline_ == kNoNewline) {
    const auto* newline = static_cast<const char*>(std::memchr(buffer_.data() + begin_, '\n', end_ - begin_));
    if (newline == nullptr) return nullptr;
    newline_ = static_cast<size_t>(newline - buffer_.data());
  }
  return buffer_.data() + newline_;
}

std::optional<std::string_view> LineReader::Next() {
  for (;;) {
    const char* start = buffer_.data() + begin_;
    if (const char* newline = BufferedNewline()) {
      size_t length = static_cast<size_t>(newline - start);
      if (length > kMaxLineLength) break;
      begin_ += length + 1;
      newline_ = kNoNewline;
      return std::string_view(start, length);
    }
    if (end_ - begin_ > kMaxLineLength) break;
    if (!Fill()) {
      if (begin_ == end_) return std::nullopt;
      std::string_view last(buffer_.data() + begin_, end_ - begin_);
      begin_ = end_;
      return last;
    }
  }
  throw InputError("line longer than " + std::to_string(kMaxLineLength) + " characters");
}

bool LineReader::NextMayWait() const {
  if (BufferedNewline() != nullptr) return false;
  return in_.rdbuf()->in_avail() <= 0;
}

bool LineReader::Fill() {
  std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_), buffer_.begin() + static_cast<std::ptrdiff_t>(end_),
            buffer_.begin());
  end_ -= begin_;
  begin_ = 0;
  if (!in_.good()) return false;
  // Waits, when nothing is buffered, for one read of what the source has.
  std::streambuf& source = *in_.rdbuf();
  if (std::streambuf::traits_type::eq_int_type(source.sgetc(), std::streambuf::traits_type::eof())) {
    in_.setstate(std::ios_base::eofbit);
    return false;
  }
  std::streamsize ready = std::max<std::streamsize>(source.in_avail(), 1);
  std::streamsize room = static_cast<std::streamsize>(buffer_.size() - end_);
  std::streamsize got = source.sgetn(buffer_.data() + end_, std::min(ready, room));
  end_ += static_cast<size_t>(got);
  return got > 0;
}

std::string_view LineContent(std::string_view line) {
  // Scanned by hand: every line of a scenario passes here.
  const char* begin = line.data();
  const char* end = std::find(begin, begin + line.size(), '#');
  while (begin != end && IsBlank(*begin)) ++begin;
  while (end != begin && IsBlank(end[-1])) --end;
  return {begin, static_cast<size_t>(end - begin)};
}

std::string_view NextToken(std::string_view& rest) {
  const char* at = rest.data();
  const char* end = at + rest.size();
  while (at != end && IsBlank(*at)) ++at;
  const char* start = at;
  while (at != end && !IsBlank(*at)) ++at;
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
