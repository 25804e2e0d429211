// The native stack trace: the frame-pointer walk and its bounds, and the resolution
// through addr2line and c++filt with the tools present, missing or faked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <thread>

#include "child_process.h"
#include "temp_dir.h"
#include "zemble/debug.h"
#include "zemble/os.h"

namespace {

std::regex const kAddress("  [0-9a-f]{8,16}");

// The trace's lines: those after "Stacktracing (inlined)".
std::vector<std::string> traceLines(ChildRun const& run) {
  std::vector<std::string> lines = linesFrom(run.lines(), "Stacktracing (inlined)");
  if (!lines.empty()) lines.erase(lines.begin());
  return lines;
}

bool volatile fail_at_bottom = true;

__attribute__((noinline)) int failDeep(int depth) {
  if (depth == 0) {
    if (fail_at_bottom) CHECK(depth != 0);
    return 0;
  }
  int result = failDeep(depth - 1);
  asm volatile("");  // keeps the call from becoming a jump
  return result + 1;
}

TEST(StackTrace, LongChainGivesExactlyNineteenAddressesThenAnEmptyLine) {
  ChildRun run = runInChild([] { failDeep(30); });
  EXPECT_EQ(255, run.status);
  std::vector<std::string> lines = traceLines(run);
  ASSERT_EQ(20u, lines.size()) << run.out;
  for (size_t i = 0; i < 19; ++i) EXPECT_TRUE(std::regex_match(lines[i], kAddress)) << lines[i];
  EXPECT_EQ("", lines[19]);
}

int compareFailing(void const*, void const*) {
  CHECK(0);
  return 0;
}

TEST(StackTrace, ChainThroughCodeWithoutFramePointersEndsCleanly) {
  // qsort (the C library, built without frame pointers) calls back into a check.
  ChildRun through_libc = runInChild([] {
    int values[] = {2, 1};
    qsort(values, 2, sizeof(int), compareFailing);
  });
  EXPECT_EQ(255, through_libc.status);
  std::vector<std::string> lines = traceLines(through_libc);
  ASSERT_GE(lines.size(), 2u) << through_libc.out;
  EXPECT_EQ("", lines.back());
  // On another thread the walk keeps to that thread's stack.
  ChildRun on_thread = runInChild([] { std::thread([] { failDeep(1); }).join(); });
  EXPECT_EQ(255, on_thread.status);
  lines = traceLines(on_thread);
  ASSERT_GE(lines.size(), 3u) << on_thread.out;
  EXPECT_EQ("", lines.back());
}

// Runs a failing check in `dir` with the flag addr2line set and PATH as given.
ChildRun resolvedFailure(std::string const& dir, std::string const& path) {
  static std::string where, search;
  where = dir;
  search = path;
  return runInChild([] {
    chdir(where.c_str());
    if (!search.empty()) setenv("PATH", search.c_str(), 1);
    int argc = 1;
    char const* args[] = {"unit_tests", nullptr};
    char const** argv = args;
    set_exename(&argc, &argv);
    FLAGS_addr2line = true;
    failDeep(2);
  });
}

TEST(StackTrace, Addr2lineResolvesHandleFailureThenTheFailingFunction) {
  TempDir dir;
  ChildRun run = resolvedFailure(dir.path(), "");
  EXPECT_EQ(255, run.status);
  std::vector<std::string> lines = traceLines(run);
  ASSERT_GE(lines.size(), 4u) << run.out;
  EXPECT_TRUE(std::regex_match(lines[0], std::regex("  \\S*zemble/debug\\.cpp:\\d+ - HandleFailure\\(char const\\*, int\\)")))
      << lines[0];
  for (int i = 1; i <= 3; ++i)  // the failing call, then its two callers
    EXPECT_TRUE(std::regex_match(lines[i], std::regex("  \\S*tests/unit/stack_trace_test\\.cpp:\\d+ - .*failDeep\\(int\\).*")))
        << lines[i];
  EXPECT_EQ("", lines.back());
  EXPECT_FALSE(fileExists(dir.file("addr2linetmp.txt")));
  EXPECT_FALSE(fileExists(dir.file("demangletmp.txt")));
}

TEST(StackTrace, MissingToolsEndTheTraceWithTheirLine) {
  TempDir dir;
  dir.write("bin/.keep", "");
  mkdir(dir.file("bin").c_str(), 0755);
  ChildRun no_addr2line = resolvedFailure(dir.path(), dir.file("bin"));
  EXPECT_EQ(255, no_addr2line.status);
  EXPECT_EQ(std::vector<std::string>{"Couldn't call addr2line"}, traceLines(no_addr2line));

  // An addr2line that answers at once: the real one may take longer on a loaded machine
  // than the failure path lets an outside tool run.
  dir.write("bin/addr2line", "#!/bin/sh\nprintf '_Zf\\nf.cpp:1\\n'\n", true);
  ChildRun no_demangler = resolvedFailure(dir.path(), dir.file("bin"));
  EXPECT_EQ(255, no_demangler.status);
  EXPECT_EQ(std::vector<std::string>{"Couldn't call c++filt"}, traceLines(no_demangler));
}

TEST(StackTrace, PairsNamesWithPlacesAndStripsOneLeadingUnderscore) {
  TempDir dir;
  mkdir(dir.file("bin").c_str(), 0755);
  // An odd number of lines: the last name has no place.
  dir.write("bin/addr2line", "#!/bin/sh\nprintf '_Zfirst\\nfirst.cpp:1\\n__second\\n'\n", true);
  dir.write("bin/c++filt", "#!/bin/sh\nshift 3\nfor a in \"$@\"; do echo \"$a\"; done\n", true);
  ChildRun run = resolvedFailure(dir.path(), dir.file("bin"));
  EXPECT_EQ(255, run.status);
  EXPECT_EQ((std::vector<std::string>{"  first.cpp:1 - Zfirst", "   - _second", ""}), traceLines(run));
}

}  // namespace
