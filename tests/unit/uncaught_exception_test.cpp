// An exception that nothing catches ends in the failure path with its type and text,
// on the main thread and on any other, instead of in abort.
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <thread>

#include "child_process.h"

namespace {

void throwRuntimeError(char const* text) { throw std::runtime_error(text); }

// The test framework would catch an exception from the test's own body: a noexcept
// frame ends its search, as main's end does in the program.
void throwPastNoexcept() noexcept { throwRuntimeError("thrown on the main thread"); }

void throwOnAnotherThread() {
  std::thread([] { throwRuntimeError("thrown on another thread"); }).join();
}

TEST(UncaughtException, EndsInTheFailurePathWithItsTextFromEveryThread) {
  struct Case {
    void (*body)();
    char const* text;
  };
  for (Case const& c : {Case{throwPastNoexcept, "thrown on the main thread"},
                        Case{throwOnAnotherThread, "thrown on another thread"}}) {
    ChildRun run = runInChild(c.body);
    EXPECT_EQ(255, run.status) << run.out;
    std::vector<std::string> lines = linesFrom(run.lines(), "Error at ");
    ASSERT_GE(lines.size(), 3u) << run.out;
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("Error at zemble/uncaught_exception\\.cpp:\\d+ - 0"))) << lines[0];
    EXPECT_EQ(std::string("uncaught exception of type std::runtime_error: ") + c.text, lines[1]);
    EXPECT_EQ("End of stack", lines[2]);
  }
}

}  // namespace
