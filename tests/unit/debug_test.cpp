// The engine check and the failure path: the lines each way in logs, the debug stack,
// the crash functions, and the guards that end the process with 255 under faults.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "zemble/debug.h"
#include "zemble/debug_911_on.h"

namespace {

// The first line a failed check logs, without the newline that run.lines() strips.
std::string errorLine(char const* file, int line, char const* condition) {
  return std::string("Error at ") + file + ":" + std::to_string(line) + " - " + condition;
}

// The numeric trace from lines[at] to the end: the heading, 1 to 19 addresses, an
// empty line.
void expectNumericTrace(std::vector<std::string> const& lines, size_t at) {
  ASSERT_LT(at, lines.size());
  EXPECT_EQ("Stacktracing (inlined)", lines[at]);
  // The heading sits at `at` and the empty line is last, so everything in between is addresses.
  // For example, 10 lines with `at` 3 leave 5 addresses.
  size_t const addresses = lines.size() - at - 2;
  EXPECT_GE(addresses, 1u);
  EXPECT_LE(addresses, 19u);
  for (size_t i = at + 1; i + 1 < lines.size(); ++i)
    EXPECT_TRUE(std::regex_match(lines[i], std::regex("  [0-9a-f]{8,16}"))) << lines[i];
  EXPECT_EQ("", lines.back());
}

// The check the fault handler fails on a segmentation fault, with condition text "0".
std::regex const kSegvCheck("Error at zemble/os\\.cpp:\\d+ - 0");
// The last line written when the failure path itself fails again.
char const kSecondEntry[] = "Error in crash handling somewhere, terminating extremely abruptly";

TEST(EngineCheck, WithoutMessageLogsItsLineAnEmptyLineTheStackAndTheTrace) {
  // CHECK is on the next line, and that is the line the check reports.
  int const line = __LINE__ + 1;
  ChildRun run = runInChild([] { CHECK(1 + 1 == 3); });
  EXPECT_EQ(255, run.status);
  std::vector<std::string> lines = run.lines();
  ASSERT_GE(lines.size(), 4u) << run.out;
  EXPECT_EQ(errorLine(__FILE__, line, "1 + 1 == 3"), lines[0]);
  EXPECT_EQ("", lines[1]);
  EXPECT_EQ("End of stack", lines[2]);
  expectNumericTrace(lines, 3);
}

TEST(EngineCheck, MessageArgumentsAreEvaluatedAfterTheFirstLine) {
  // The CHECK sits four lines below this one.
  int const line = __LINE__ + 4;
  ChildRun run = runInChild([] {
    dbgrecord().clear();
    bool const holds = false;
    CHECK(holds, "%d line(s) logged before this message", static_cast<int>(dbgrecord().size()));
  });
  EXPECT_EQ(255, run.status);
  std::vector<std::string> lines = run.lines();
  ASSERT_GE(lines.size(), 3u) << run.out;
  EXPECT_EQ(errorLine(__FILE__, line, "holds"), lines[0]);
  // The error line is logged before the message's arguments are evaluated, so dbgrecord() already
  // holds one entry.
  EXPECT_EQ("1 line(s) logged before this message", lines[1]);
  EXPECT_EQ("End of stack", lines[2]);
}

TEST(EngineCheck, TrueConditionDoesNothing) {
  ChildRun run = runInChild([] { CHECK(2 > 1, "%s", "never"); });
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", run.out);
}

TEST(DebugStack, PrintsNewestFirstAndSkipsTheTraceWhenDisabled) {
  ChildRun run = runInChild([] {
    StackString older("abc");
    StackString newer("newer entry");
    disableStackTrace();
    CHECK(0);
  });
  EXPECT_EQ(255, run.status);
  std::vector<std::string> lines = run.lines();
  // Seven lines: the error line, an empty line, then the five compared below. With the trace
  // disabled, no numeric trace follows "End of stack".
  ASSERT_EQ(7u, lines.size()) << run.out;
  EXPECT_EQ((std::vector<std::string>{"Stack entry:", "  newer entry", "Stack entry:", "  abc", "End of stack"}),
            std::vector<std::string>(lines.begin() + 2, lines.end()));
}

TEST(DebugStack, EntriesLeaveTheStackWhenDestroyed) {
  ChildRun run = runInChild([] {
    { StackString gone("gone"); }
    StackString kept("kept");
    disableStackTrace();
    CHECK(0);
  });
  std::vector<std::string> lines = run.lines();
  // Only "kept" remains: the error line, an empty line, "Stack entry:", "  kept", "End of stack".
  ASSERT_EQ(5u, lines.size()) << run.out;
  EXPECT_EQ("  kept", lines[3]);
}

TEST(DebugStack, EntryDestroyedOutOfOrderFailsAndIsNotAskedToPrint) {
  ChildRun run = runInChild([] {
    StackString* first = new StackString("first");
    new StackString("second");
    disableStackTrace();
    // Deleting the older entry first fails the destructor's check. The entry being destroyed is
    // not printed; only "second" is.
    delete first;
  });
  EXPECT_EQ(255, run.status);
  std::vector<std::string> lines = run.lines();
  ASSERT_EQ(5u, lines.size()) << run.out;
  EXPECT_TRUE(std::regex_match(lines[0], std::regex("Error at zemble/debug\\.cpp:\\d+ - dbgstack\\.back\\(\\) == this")));
  EXPECT_EQ((std::vector<std::string>{"", "Stack entry:", "  second", "End of stack"}),
            std::vector<std::string>(lines.begin() + 1, lines.end()));
}

// The order in which the crash functions ran, with 1 for crashF and 2 for crashG.
std::vector<int> calls;
void crashF() { calls.push_back(1); }
void crashG() { calls.push_back(2); }

TEST(CrashFunctions, RunNewestFirstAndUnregisterRemovesTheFirstMatch) {
  calls.clear();
  registerCrashFunction(crashF);
  registerCrashFunction(crashG);
  registerCrashFunction(crashF);
  // CrashHandler runs here in the test process and returns. The three registrations run newest
  // first: f, g, then the first f.
  CrashHandler("ignored", 0);
  EXPECT_EQ((std::vector<int>{1, 2, 1}), calls);
  unregisterCrashFunction(crashF);  // the first f: g, f remain, so f runs before g
  calls.clear();
  CrashHandler("ignored", 0);
  EXPECT_EQ((std::vector<int>{1, 2}), calls);
  // Both are unregistered so that later code in this process starts with no crash functions.
  unregisterCrashFunction(crashF);
  unregisterCrashFunction(crashG);
}

TEST(CrashFunctions, UnregisteringWhatIsNotThereFailsItsCheck) {
  // With nothing registered, the size check fails before any search.
  ChildRun empty = runInChild([] { unregisterCrashFunction(crashF); });
  EXPECT_EQ(255, empty.status);
  EXPECT_TRUE(std::regex_search(empty.out, std::regex("Error at zemble/debug\\.cpp:\\d+ - cfc\\.size\\(\\)\n")));
  ChildRun unknown = runInChild([] {
    registerCrashFunction(crashG);
    unregisterCrashFunction(crashF);
  });
  EXPECT_EQ(255, unknown.status);
  EXPECT_NE(std::string::npos, unknown.out.find(" - count(cfc.begin(), cfc.end(), fct) >= 1\n"));
}

// A debug-stack entry whose printing runs the given fault.
class FaultyEntry : public StackPrinter {
 public:
  // Printing this entry during the failure path runs `fault` inside that path.
  explicit FaultyEntry(void (*fault)()) : fault_(fault) {}
  void Print() const override { fault_(); }

 private:
  void (*fault_)();
};

int const kFailingCheckLine = __LINE__ + 1;
void failingCheck() { CHECK(2 < 1); }
// A real write through a null pointer (one the compiler cannot see as null, so it
// emits the write rather than a trap instruction).
void nullWrite() {
  // Both volatiles keep the compiler from seeing the null and force a real store.
  int volatile* volatile target = nullptr;
  *target = 1;
}
void stall() {
  // pause() returns only when a signal is handled, so this loops until the process is ended.
  for (;;) pause();
}

// The CHECK in the lambda is four lines below.
TEST(FailurePathGuards, CheckFailingInsideThePathEndsAtOnceWithoutDump) {
  int const outer = __LINE__ + 4;
  ChildRun run = runInChild([] {
    FLAGS_report = true;
    FaultyEntry entry(failingCheck);
    CHECK(0);
  });
  EXPECT_EQ(255, run.status);
  // The inner check ends the process straight after the second-entry line: no "End of stack" and
  // no dump, although report is on.
  EXPECT_EQ((std::vector<std::string>{errorLine(__FILE__, outer, "0"), "", "Stack entry:",
                                      errorLine(__FILE__, kFailingCheckLine, "2 < 1"), "", kSecondEntry}),
            run.lines());
}

TEST(FailurePathGuards, SegmentationFaultInsideThePathEndsWithTheSecondEntryRule) {
  ChildRun run = runInChild([] {
    FaultyEntry entry(nullWrite);
    CHECK(0);
  });
  EXPECT_EQ(255, run.status);
  std::vector<std::string> lines = run.lines();
  // The error line, an empty line, "Stack entry:", the fault's check, an empty line, then the
  // second-entry line.
  ASSERT_EQ(6u, lines.size()) << run.out;
  EXPECT_EQ("Stack entry:", lines[2]);
  EXPECT_TRUE(std::regex_match(lines[3], kSegvCheck)) << lines[3];
  EXPECT_EQ("", lines[4]);
  EXPECT_EQ(kSecondEntry, lines[5]);
}

TEST(FailurePathGuards, SecondFaultWhileTheFaultHandlerRunsEndsWithTheSecondEntryRule) {
  ChildRun run = runInChild([] {
    // The first fault's handler prints this entry, which faults a second time.
    FaultyEntry entry(nullWrite);
    nullWrite();
  });
  EXPECT_EQ(255, run.status);
  std::vector<std::string> lines = run.lines();
  ASSERT_EQ(6u, lines.size()) << run.out;
  EXPECT_TRUE(std::regex_match(lines[0], kSegvCheck)) << lines[0];
  EXPECT_EQ("Stack entry:", lines[2]);
  EXPECT_TRUE(std::regex_match(lines[3], kSegvCheck)) << lines[3];
  EXPECT_EQ(kSecondEntry, lines[5]);
}

volatile bool keep_recursing = true;
// Each call holds 512 volatile bytes and keeps recursing until the stack overflows. The volatile
// flag and the use of frame[0] after the call stop the compiler from removing the recursion.
int recurse(int depth) {
  char volatile frame[512];
  frame[0] = static_cast<char>(depth);
  return keep_recursing ? recurse(depth + 1) + frame[0] : 0;
}

TEST(FailurePathGuards, StackOverflowStillRunsThePathOnItsOwnStack) {
  ChildRun run = runInChild([] { recurse(0); });
  EXPECT_EQ(255, run.status);
  std::vector<std::string> lines = run.lines();
  // Three lines show the fault handler logged and printed an empty stack despite the overflow.
  ASSERT_EQ(3u, lines.size()) << run.out;
  EXPECT_TRUE(std::regex_match(lines[0], kSegvCheck)) << lines[0];
  EXPECT_EQ("End of stack", lines[2]);
}

TEST(FailurePathGuards, StalledStepIsEndedByTheWatchdog) {
  ChildRun run = runInChild([] {
    FaultyEntry entry(stall);
    CHECK(0);
  });
  // Only the status is checked: the stall never returns, so the exit comes from the watchdog.
  EXPECT_EQ(255, run.status);
}

// A sink that faults on the second entry's line, as a broken process might.
void sinkFaultingInSecondEntry(std::string const& line) {
  // Faulting on this line adds a third fault after the first two.
  if (line == kSecondEntry) nullWrite();
  log_to_debugstring(line);
}

TEST(FailurePathGuards, FaultsNestedPastTheSecondEntryEndAtOnce) {
  ChildRun run = runInChild([] {
    LogToFunction(sinkFaultingInSecondEntry, false);
    FaultyEntry entry(nullWrite);
    CHECK(0);
  });
  EXPECT_EQ(255, run.status);
}

}  // namespace
