// StringPrintf: the one growing buffer's cases, zero bytes, and the re-entry check.
#include <gtest/gtest.h>
#include <printf.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "child_process.h"
#include "zemble/debug_911_on.h"
#include "zemble/os.h"
#include "zemble/util.h"

namespace {

TEST(StringPrintf, FormatsThroughEveryBufferCaseInOrder) {
  // In this order the calls meet each case of the buffer: an empty output, one that is
  // one character too long (the buffer doubles), one resized exactly, a long one
  // followed by short ones in the grown buffer.
  EXPECT_EQ("", StringPrintf("%s", ""));
  EXPECT_EQ("x", StringPrintf("%c", 'x'));
  EXPECT_EQ("0123456789", StringPrintf("%d%s", 0, "123456789"));
  EXPECT_EQ("0123456789a", StringPrintf("%s", "0123456789a"));
  std::string const long_text(5000, 'q');
  EXPECT_EQ(long_text + "!", StringPrintf("%s!", long_text.c_str()));
  EXPECT_EQ("ab", StringPrintf("%s", "ab"));
  EXPECT_EQ("-17 2.50 ff", StringPrintf("%d %.2f %x", -17, 2.5, 255));
}

TEST(StringPrintf, KeepsZeroBytesFromConversions) {
  EXPECT_EQ(std::string(1, '\0'), StringPrintf("%c", 0));
  EXPECT_EQ(std::string("a\0b", 3), StringPrintf("a%cb", 0));
}

// A conversion whose output is made by StringPrintf itself: a nested call.
int printNested(FILE* stream, printf_info const*, void const* const*) {
  std::string inner = StringPrintf("%d", 1);
  return std::fprintf(stream, "%s", inner.c_str());
}
int nestedArgs(printf_info const*, size_t n, int* types, int*) {
  if (n > 0) types[0] = PA_INT;
  return 1;
}

TEST(StringPrintf, CallFromInsideACallFailsTheReentryCheck) {
  ChildRun run = runInChild([] {
    register_printf_specifier('Q', printNested, nestedArgs);
    char const* format = "%Q";
    StringPrintf(format, 0);
  });
  EXPECT_EQ(255, run.status);
  EXPECT_TRUE(std::regex_search(run.out, std::regex("^Error at zemble/util\\.cpp:\\d+ - !inthread\n\nEnd of stack\n")))
      << run.out;
}

TEST(StringPrintf, PersistentFormatterErrorIsAFailedCheckNotAnEndlessLoop) {
  ChildRun run = runInChild([] { StringPrintf("%ls", L"\u00e9"); });  // no such character in the C locale
  EXPECT_EQ(255, run.status);
  EXPECT_NE(std::string::npos, run.out.find(" - buf.size() < kShortBufferRetryLimit\n")) << run.out;
}

TEST(StringPrintf, FaultInsideTheFormatterEndsThePathAtItsReportingStep) {
  ChildRun run = runInChild([] {
    int argc = 1;
    char const* args[] = {"unit_tests", nullptr};
    char const** argv = args;
    set_exename(&argc, &argv);
    FLAGS_report = true;
    StringPrintf("%s", reinterpret_cast<char const*>(16));
  });
  EXPECT_EQ(255, run.status);
  std::vector<std::string> lines = run.lines();
  ASSERT_EQ(7u, lines.size()) << run.out;
  EXPECT_TRUE(std::regex_match(lines[0], std::regex("Error at zemble/os\\.cpp:\\d+ - 0")));
  EXPECT_EQ("End of stack", lines[2]);
  std::smatch dump;
  ASSERT_TRUE(std::regex_match(lines[3], dump, std::regex("Wrote debug dump to (/tmp/k-vox-\\w{6})")));
  EXPECT_TRUE(std::regex_match(lines[4], std::regex("Error at zemble/util\\.cpp:\\d+ - !inthread")));
  EXPECT_EQ("Error in crash handling somewhere, terminating extremely abruptly", lines[6]);

  std::ifstream in(dump[1].str());
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(lines[0] + "\n\nEnd of stack\n", content.str());
  std::remove(dump[1].str().c_str());
}

}  // namespace
