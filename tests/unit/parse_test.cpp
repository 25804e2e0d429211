// Stripped line reading and the two splitters.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "zemble/parse.h"

namespace {

typedef std::vector<std::string> Lines;

// Every line getLineStripped returns for `input`, with the counter after each call.
Lines readAll(std::string const& input, std::vector<int>* counts = nullptr) {
  std::istringstream in(input);
  Lines lines;
  std::string line;
  int counter = 0;
  while (getLineStripped(in, line, &counter)) {
    lines.push_back(line);
    if (counts) counts->push_back(counter);
  }
  if (counts) counts->push_back(counter);
  return lines;
}

TEST(LineReader, StripsCommentsAndEndsAndSkipsBlankLines) {
  struct Case {
    std::string input;
    Lines expected;
  } const cases[] = {
      {" \t \n# only a comment\n\nvalue\n", {"value"}},
      {"  key = value   # note\n", {"key = value"}},
      {"crlf\r\nnext\r\n", {"crlf", "next"}},
      {"first\nlast without newline", {"first", "last without newline"}},
      {"a#b#c\n#\n\v\f x \n", {"a", "x"}},
      {"\xc2\xa0wide\xa0\n", {"\xc2\xa0wide\xa0"}},  // bytes of 128 and above are not blanks
      {"", {}},
      {"\n\n   \n", {}},
  };
  for (auto const& c : cases) EXPECT_EQ(c.expected, readAll(c.input)) << c.input;
}

TEST(LineReader, CountsEveryPhysicalLineAndFailsAtTheEnd) {
  std::vector<int> counts;
  EXPECT_EQ((Lines{"alpha", "beta"}), readAll("alpha\n\n# comment\nbeta\n", &counts));
  EXPECT_EQ((std::vector<int>{1, 4, 4}), counts);

  counts.clear();
  EXPECT_EQ(Lines{}, readAll("", &counts));
  EXPECT_EQ(std::vector<int>{0}, counts);
}

TEST(LineReader, WorksWithoutACounterAndOnVeryLongLines) {
  std::string const long_value(200000, 'x');
  std::istringstream in("key=" + long_value + "\n");
  std::string line;
  ASSERT_TRUE(getLineStripped(in, line));
  EXPECT_EQ("key=" + long_value, line);
  EXPECT_FALSE(getLineStripped(in, line));
}

TEST(Splitters, DropOrKeepEmptyPieces) {
  struct Case {
    std::string text, delimiters;
    Lines dropped, kept;
  } const cases[] = {
      {"a,b", ",", {"a", "b"}, {"a", "b"}},
      {"a,,b", ",", {"a", "b"}, {"a", "", "b"}},
      {",a", ",", {"a"}, {"", "a"}},
      {"a,", ",", {"a"}, {"a"}},
      {",", ",", {}, {""}},
      {",,", ",", {}, {"", ""}},
      {"", ",", {}, {}},
      {"/home/user/", "/", {"home", "user"}, {"", "home", "user"}},
      {"a b=c", "", {"a b=c"}, {"a b=c"}},
      {"k=v w\nx", " =\n", {"k", "v", "w", "x"}, {"k", "v", "w", "x"}},
      {"no delimiter", ",", {"no delimiter"}, {"no delimiter"}},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(c.dropped, tokenize(c.text, c.delimiters)) << c.text;
    EXPECT_EQ(c.kept, tokenize_withempty(c.text, c.delimiters)) << c.text;
  }
}

TEST(Splitters, AZeroByteIsOrdinaryForTokenizeButEndsTheTextWithEmpties) {
  std::string const text("a\0b,c", 5);
  EXPECT_EQ((Lines{std::string("a\0b", 3), "c"}), tokenize(text, ","));
  EXPECT_EQ(Lines{"a"}, tokenize_withempty(text, ","));
}

}  // namespace
