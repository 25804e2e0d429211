// The log sink prints and records every line; the fatal-error handler ends in the path.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "child_process.h"
#include "zemble/debug_911_on.h"
#include "zemble/log_sink.h"

namespace {

// Runs in a child so that stdout can be captured and the global record is not shared with other
// tests. Printing adds '\n' only where it is missing, so "" prints as "\n" and "two\n\n" prints
// unchanged. The record keeps the exact strings, and the exit code reports that comparison.
TEST(LogSink, PrintsWithOneNewlineAddedWhereMissingAndRecordsExactly) {
  ChildRun run = runInChild([] {
    dbgrecord().clear();
    for (char const* line : {"lua closing", "Crash\n", "", "two\n\n"}) log_to_debugstring(line);
    std::deque<std::string> const expected = {"lua closing", "Crash\n", "", "two\n\n"};
    std::exit(dbgrecord() == expected ? 0 : 1);
  });
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("lua closing\nCrash\n\ntwo\n\n", run.out);
}

TEST(LogSink, RecordKeepsTheMostRecentTenThousandLines) {
  ChildRun run = runInChild([] {
    dbgrecord().clear();
    for (int i = 1; i <= 10001; ++i) log_to_debugstring("line " + std::to_string(i));
    std::deque<std::string> const& record = dbgrecord();
    std::printf("RESULT %zu %s %s\n", record.size(), record.front().c_str(), record.back().c_str());
  });
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("RESULT 10000 line 2 line 10001", run.lines().back());
}

// fatal() logs its text with a fixed prefix, then fails an unconditional check in log_sink.cpp,
// which prints the stack trace markers and exits with status 255.
TEST(LogSink, FatalFrameworkErrorLogsItsTextThenFailsACheck) {
  ChildRun run = runInChild([] { fatal("the window went away"); });
  EXPECT_EQ(255, run.status);
  EXPECT_TRUE(std::regex_search(run.out, std::regex("^FATAL EXPLOSION OF FAILURE: the window went away\n"
                                                    "Error at zemble/log_sink\\.cpp:\\d+ - 0\n\nEnd of stack\n"
                                                    "Stacktracing \\(inlined\\)\n")))
      << run.out;
}

}  // namespace
