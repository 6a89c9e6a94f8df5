// LineReader hands out the lines of a stream from its own buffer: whatever
// sizes the source delivers its bytes in, the lines are those a plain
// line-by-line read gives, and the length bound holds at its edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "InputError.h"
#include "LineText.h"

namespace tessaloran {
namespace {

// A source that has at most `chunk` bytes ready at a time, as a pipe whose
// writer sends a little at a time.
class ChunkedSource : public std::streambuf {
 public:
  ChunkedSource(std::string text, size_t chunk) : text_(std::move(text)), chunk_(chunk) {}

 protected:
  int_type underflow() override {
    if (at_ == text_.size()) return traits_type::eof();
    size_t size = std::min(chunk_, text_.size() - at_);
    char* start = text_.data() + at_;
    setg(start, start, start + size);
    at_ += size;
    return traits_type::to_int_type(*start);
  }

 private:
  std::string text_;
  size_t chunk_;
  size_t at_ = 0;
};

std::vector<std::string> AllLines(const std::string& text, size_t chunk) {
  ChunkedSource source(text, chunk);
  std::istream in(&source);
  LineReader reader(in);
  std::vector<std::string> lines;
  while (std::optional<std::string_view> line = reader.Next()) lines.emplace_back(*line);
  return lines;
}

std::vector<std::string> SplitAtNewlines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(LineReader, LinesAreTheSameWhateverSizeTheSourceDeliversThemIn) {
  // Lines of every length up to a few hundred, long enough in all to cross
  // the reader's own buffer several times, then a blank line and a last
  // line without its newline.
  std::string text;
  for (size_t length = 0; text.size() < size_t{300} * 1024; length = (length + 37) % 400) {
    text += std::string(length, static_cast<char>('a' + length % 26)) + "\n";
  }
  text += "\nlast";
  std::vector<std::string> expected = SplitAtNewlines(text);
  for (size_t chunk : {size_t{1}, size_t{7}, size_t{4096}, size_t{1} << 20}) {
    SCOPED_TRACE("chunk " + std::to_string(chunk));
    EXPECT_EQ(AllLines(text, chunk), expected);
  }
}

TEST(LineReader, TheLongestLineIsReadAndOneCharacterMoreIsRefused) {
  struct Case {
    const char* name;
    std::string text;
    bool refused;
  };
  const std::string longest(kMaxLineLength, 'x');
  for (const Case& c : {Case{"longest, with its newline", longest + "\nnext\n", false},
                        Case{"longest, at the end of the input", longest, false},
                        Case{"one over, with its newline", longest + "x\n", true},
                        Case{"one over, at the end of the input", longest + "x", true}}) {
    SCOPED_TRACE(c.name);
    for (size_t chunk : {size_t{1000}, size_t{1} << 20}) {
      if (c.refused) {
        EXPECT_THROW(AllLines(c.text, chunk), InputError);
      } else {
        std::vector<std::string> lines = AllLines(c.text, chunk);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), longest);
      }
    }
  }
}

TEST(LineReader, AnEmptySourceHasNoLines) { EXPECT_TRUE(AllLines("", 16).empty()); }

}  // namespace
}  // namespace tessaloran
