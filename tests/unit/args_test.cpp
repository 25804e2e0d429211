// The flag parser over argument lists and settings-file fixtures, against a registry of
// test flags that replaces the program's own for each test.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/unit/check_death.h"
#include "vorn/log.h"
#include "zemble/args.h"
#include "zemble/init.h"

namespace {

typedef std::vector<std::string> Strings;

// Variables the six test flags write into; SetUp registers them with their defaults, and each
// parse puts them back to those defaults before applying the file and the command line.
bool report, addr2line, nothing;
int count;
float scale;
std::string name;
// Where each flag's value came from; the cases expect 0 for a default, 1 for the settings file and
// 2 for the command line.
FlagSource report_src, addr2line_src, nothing_src, count_src, scale_src, name_src;

std::string source(FlagSource s) { return std::to_string(static_cast<int>(s)); }

// Every test flag as "name=value/source" tokens, for compact expectations.
std::string describe() {
  // %g keeps 1.5 as "1.5" and -0.25 as "-0.25", where std::to_string would give "1.500000".
  char scale_text[32];
  std::snprintf(scale_text, sizeof scale_text, "%g", scale);
  // Every token has a space on each side, so a lookup of " report=1/2 " can only match the whole
  // report token.
  return " report=" + std::to_string(report) + "/" + source(report_src) +
         " addr2line=" + std::to_string(addr2line) + "/" + source(addr2line_src) +
         " nothing=" + std::to_string(nothing) + "/" + source(nothing_src) +
         " count=" + std::to_string(count) + "/" + source(count_src) +
         " scale=" + scale_text + "/" + source(scale_src) +
         " name=" + name + "/" + source(name_src) + " ";
}

using check_death::literal;
using check_death::toStderr;

// The pattern that a failed check in zemble/args.cpp leaves in the log, for EXPECT_EXIT to match.
std::string failedCheck(std::string const& condition) {
  return check_death::failedCheck("zemble/args.cpp", condition);
}

class FlagParser : public testing::Test {
 protected:
  void SetUp() override {
    // The program's own registry is kept aside and put back in TearDown, so tests see only their
    // six flags and later code sees the real ones.
    saved_ = getLinkageSingleton();
    getLinkageSingleton().clear();
    ARGS_LinkageObject(std::string("report"), &report, &report_src, true, "Attempt to report errors");
    ARGS_LinkageObject(std::string("addr2line"), &addr2line, &addr2line_src, false, "Call addr2line");
    // A name beginning with no: --nonothing clears it, while --nothing is read as no plus thing
    // and fails as an unknown flag.
    ARGS_LinkageObject(std::string("nothing"), &nothing, &nothing_src, true, "A name beginning with no");
    ARGS_LinkageObject(std::string("count"), &count, &count_src, 7, "An int");
    ARGS_LinkageObject(std::string("scale"), &scale, &scale_src, 1.5f, "A float");
    ARGS_LinkageObject(std::string("name"), &name, &name_src, std::string("anon"), "A string");
    // Log lines go to stderr, where the death tests match them.
    check_death::logToStderr();
    // One settings file per test name, removed first so a test that writes none finds no file left
    // by another.
    settings_path_ = testing::TempDir() + "flags_settings_" +
                     testing::UnitTest::GetInstance()->current_test_info()->name();
    std::remove(settings_path_.c_str());
  }

  void TearDown() override {
    getLinkageSingleton() = saved_;
    // Massage hooks registered by a test are dropped, and logging goes back to its default.
    getMassageSingleton().clear();
    LogToFunction(nullptr, true);
    std::remove(settings_path_.c_str());
  }

  void writeSettings(std::string const& text) {
    // Binary mode writes the text byte for byte, so the CRLF case reaches the parser with its
    // carriage return.
    std::ofstream(settings_path_.c_str(), std::ios::binary) << text;
  }

  // Parses `args` (after "prog") and returns the argument list left afterwards.
  Strings parse(Strings const& args, int ignore = 0) {
    // args_ owns the strings and pointers_ their null-ended pointer list; both are members so they
    // outlive initFlags, which may rewrite argc and argv to drop the flags it took.
    args_ = args;
    args_.insert(args_.begin(), "prog");
    pointers_.clear();
    for (auto const& a : args_) pointers_.push_back(a.c_str());
    pointers_.push_back(nullptr);
    int argc = static_cast<int>(args_.size());
    char const** argv = pointers_.data();
    initFlags(&argc, &argv, ignore, settings_path_);
    // The shortened list must still end with a null pointer, as main's argv does.
    EXPECT_EQ(nullptr, argv[argc]);
    return Strings(argv, argv + argc);
  }

  std::map<std::string, LinkageData> saved_;
  std::string settings_path_;
  Strings args_;
  std::vector<char const*> pointers_;
};

// Names match in canonical form, so --report2 and --ADDR-2-LINE hit report and addr2line; no or
// no- negates a boolean; the later setting wins and the command line beats the file; a value
// starts after the first =, and a number keeps its leading digits or becomes 0; the file takes
// comments, blank lines, a leading -- and CRLF; parsing stops at the first argument that is not a
// -- flag, leaving it and the rest.
TEST_F(FlagParser, AppliesDefaultsFileThenCommandLine) {
  struct Case {
    std::string settings;
    Strings args;
    std::vector<std::string> expected;  // tokens of describe()
    Strings remaining;
  } const cases[] = {
      {"", {}, {"report=1/0", "addr2line=0/0", "count=7/0", "scale=1.5/0", "name=anon/0"}, {"prog"}},
      {"", {"--report=false"}, {"report=0/2"}, {"prog"}},
      {"", {"--report"}, {"report=1/2"}, {"prog"}},
      {"", {"--report=true"}, {"report=1/2"}, {"prog"}},
      {"", {"--noreport"}, {"report=0/2"}, {"prog"}},
      {"", {"--NoReport"}, {"report=0/2"}, {"prog"}},
      {"", {"--no-report"}, {"report=0/2"}, {"prog"}},
      {"", {"--report2"}, {"report=1/2"}, {"prog"}},
      {"", {"--addr2line"}, {"addr2line=1/2"}, {"prog"}},
      {"", {"--addrline"}, {"addr2line=1/2"}, {"prog"}},
      {"", {"--ADDR-2-LINE"}, {"addr2line=1/2"}, {"prog"}},
      {"", {"--nonothing"}, {"nothing=0/2"}, {"prog"}},
      {"", {"--count=42", "--scale=-0.25", "--name=a=b"}, {"count=42/2", "scale=-0.25/2", "name=a=b/2"}, {"prog"}},
      {"", {"--count=twelve", "--scale=", "--name="}, {"count=0/2", "scale=0/2", "name=/2"}, {"prog"}},
      {"", {"--count= 12abc"}, {"count=12/2"}, {"prog"}},
      {"", {"--noreport", "--report"}, {"report=1/2"}, {"prog"}},
      {"report=false\n", {"--report"}, {"report=1/2"}, {"prog"}},
      {"report=false\n", {}, {"report=0/1"}, {"prog"}},
      {"report # keep it on\n\n   \n# a comment\n", {}, {"report=1/1"}, {"prog"}},
      {"--addr2line\n--report\n", {}, {"report=1/1", "addr2line=1/1"}, {"prog"}},
      {"name=from file\r\ncount=3", {}, {"name=from file/1", "count=3/1"}, {"prog"}},
      {"", {"--report=false", "level1", "--addr2line"}, {"report=0/2", "addr2line=0/0"},
       {"prog", "level1", "--addr2line"}},
      {"", {"-x", "--report=false"}, {"report=1/0"}, {"prog", "-x", "--report=false"}},
  };
  // Each case rewrites the settings file; a flag left out of a case shows its default, as the
  // level1 case shows for addr2line after earlier cases set it.
  for (auto const& c : cases) {
    writeSettings(c.settings);
    EXPECT_EQ(c.remaining, parse(c.args));
    std::string const state = describe();
    for (auto const& token : c.expected)
      EXPECT_NE(std::string::npos, state.find(" " + token + " ")) << token << " in" << state;
  }
}

// SetUp removed the file, so this parses with none present.
TEST_F(FlagParser, MissingSettingsFileIsNoError) {
  EXPECT_EQ((Strings{"prog", "x"}), parse({"--noreport", "x"}));
  EXPECT_NE(std::string::npos, describe().find(" report=0/2 "));
}

// A 100000-character value must come back whole, not cut at a line buffer's size.
TEST_F(FlagParser, VeryLongSettingsLineIsReadWhole) {
  std::string const long_name(100000, 'n');
  writeSettings("name=" + long_name);
  parse({});
  EXPECT_EQ(long_name, name);
}

// With ignore 1, the argument right after prog is left alone, and the flag after it is still
// parsed and removed.
TEST_F(FlagParser, IgnoredArgumentsStayInPlace) {
  EXPECT_EQ((Strings{"prog", "a", "b"}), parse({"a", "--report=false", "b"}, 1));
  EXPECT_FALSE(report);
}

// Each bad setting ends the process with code 255 and the failed check's condition in the log;
// spaces around = in the file and --noreport as a file line are both rejected.
TEST_F(FlagParser, BadSettingsFailWithTheirCondition) {
  struct Case {
    std::string settings;
    Strings args;
    std::string expected;  // regular expression over the log
  } const cases[] = {
      {"", {"--report=yes"}, failedCheck("!eq || string(eq) == \"true\" || string(eq) == \"false\"")},
      {"", {"--report="}, failedCheck("!eq || string(eq) == \"true\" || string(eq) == \"false\"")},
      {"", {"--noreport=maybe"}, failedCheck("!eq || string(eq) == \"true\" || string(eq) == \"false\"")},
      {"", {"--noreport=false"}, failedCheck("!eq || !isBoolNo")},
      {"", {"--count"}, failedCheck("!isBoolNo && eq")},
      {"", {"--nocount=1"}, failedCheck("!isBoolNo && eq")},
      {"", {"--noname=x"}, failedCheck("!isBoolNo && eq")},
      {"", {"--scale"}, failedCheck("!isBoolNo && eq")},
      {"", {"--nothing"}, literal("Invalid commandline argument thing\n") + failedCheck("0")},
      {"", {"--nobogus=1"}, literal("Invalid commandline argument bogus=1\n") + failedCheck("0")},
      {"", {"--"}, literal("Invalid commandline argument \n") + failedCheck("0")},
      {"", {"--No"}, literal("Invalid commandline argument \n") + failedCheck("0")},
      {"", {"--2"}, literal("Invalid commandline argument 2\n") + failedCheck("0")},
      {"report = false\n", {}, failedCheck("!eq || string(eq) == \"true\" || string(eq) == \"false\"")},
      {"--noreport\n", {}, literal("Invalid commandline argument --noreport\n") + failedCheck("0")},
  };
  for (auto const& c : cases) {
    writeSettings(c.settings);
    EXPECT_EXIT(parse(c.args), testing::ExitedWithCode(255), c.expected) << c.settings << c.args[0];
  }
}

// Logs like toStderr and, at the invalid-argument line, what the parser has done so far.
int* witness_argc;
char const*** witness_argv;
// Reads the parser's state through the witness pointers, which point at parseWithBadSecondFlag's
// own argc and argv, at the moment the invalid flag is logged.
void logWithState(std::string const& line) {
  toStderr(line);
  // Only a line that starts with the message counts.
  if (line.find("Invalid commandline argument") == 0)
    std::fprintf(stderr, "state report=%d argc=%d argv1=%s\n", report, *witness_argc, (*witness_argv)[1]);
}

void parseWithBadSecondFlag() {
  int argc = 4;
  char const* args[] = {"prog", "--noreport", "--bogus", "level", nullptr};
  char const** argv = args;
  // The witnesses point at the locals that initFlags rewrites, so the logger sees the list as it
  // stands mid-parse.
  witness_argc = &argc;
  witness_argv = &argv;
  LogToFunction(logWithState, false);
  initFlags(&argc, &argv, 0, "");
}

TEST_F(FlagParser, SettingsBeforeABadOneAreAppliedAndTheListIsAlreadyRewritten) {
  // By the time --bogus is reported, --noreport has cleared report and both flags are gone from
  // the list, leaving prog and level.
  EXPECT_EXIT(parseWithBadSecondFlag(), testing::ExitedWithCode(255), "state report=0 argc=2 argv1=level");
}

TEST_F(FlagParser, RecordWithoutATypeFailsTheDefaultsPass) {
  // A default-constructed record carries no type, so the defaults pass ends on check 0.
  getLinkageSingleton()["broken"] = LinkageData();
  EXPECT_EXIT(parse({}), testing::ExitedWithCode(255), failedCheck("0"));
}

TEST_F(FlagParser, RecordWithoutALinkFailsItsLinkCheck) {
  // count keeps its type but loses its pointer, so its own link check fails.
  getLinkageSingleton()["count"].int_link = nullptr;
  EXPECT_EXIT(parse({}), testing::ExitedWithCode(255), failedCheck("ld.int_link"));
}

TEST_F(FlagParser, RegistrationReplacesByCanonicalNameAndWritesNothing) {
  report = false;
  report_src = FS_FILE;
  bool other = false;
  FlagSource other_src = FS_FILE;
  // Re-Port canonizes to report and replaces that record; registering sets neither the old nor the
  // new variable, nor their sources.
  ARGS_LinkageObject(std::string("Re-Port"), &other, &other_src, true, "replacement");
  EXPECT_FALSE(report);
  EXPECT_EQ(FS_FILE, report_src);
  EXPECT_FALSE(other);
  EXPECT_EQ(FS_FILE, other_src);

  std::map<std::string, std::string> const descriptions = getFlagDescriptions();
  // Still six descriptions, keyed by canonical name, so addr2line appears as addrline.
  EXPECT_EQ(6u, descriptions.size());
  EXPECT_EQ("replacement", descriptions.at("report"));
  EXPECT_EQ("Call addr2line", descriptions.at("addrline"));

  // Only the replacing variable and its source are written; report_src keeps FS_FILE.
  parse({"--noreport"});
  EXPECT_FALSE(other);
  EXPECT_EQ(FS_COMMANDLINE, other_src);
  EXPECT_EQ(FS_FILE, report_src) << "the replaced record no longer points at the old global";
}

TEST_F(FlagParser, MassageHooksRunOnceAfterEverySetting) {
  static std::vector<int> seen;
  seen.clear();
  // Hooks are keyed by the variable's address; the int hook records each run and the string hook
  // appends a mark, so one entry and one ! show that each ran once.
  ARGS_Massager::real_worker<int>(&count, [](int* v) { seen.push_back(*v); });
  ARGS_Massager::real_worker<std::string>(&name, [](std::string* v) { *v += "!"; });
  parse({"--count=5", "--name=x"});
  EXPECT_EQ(std::vector<int>{5}, seen);
  EXPECT_EQ("x!", name);
}

TEST(FlagSpawner, IsTheStartUpStepAtPriorityZero) {
  typedef void (*Step)(int*, char const***);
  auto range = getFuncs().equal_range(0);
  int found = 0;
  for (auto it = range.first; it != range.second; ++it) {
    // target gives a pointer only when the stored callable is exactly this function pointer type,
    // so lambdas and other types are skipped.
    Step const* target = it->second.target<Step>();
    if (target && *target == &initFlagSpawner) ++found;
  }
  // Exactly one priority-0 step may be initFlagSpawner.
  EXPECT_EQ(1, found);
}

TEST(Canonize, KeepsLettersOnlyLowerCased) {
  struct Case {
    std::string name, canonical;
  } const cases[] = {
      {"addr2line", "addrline"}, {"Re-Port", "report"}, {"a_b c", "abc"}, {"123-", ""}, {"\xc3\xa9t\xc3\xa9", "t"},
  };
  // Only ASCII letters survive, lower-cased: digits, -, _ and spaces go, and so do bytes outside
  // ASCII, leaving t for the last case.
  for (auto const& c : cases) EXPECT_EQ(c.canonical, canonize(c.name)) << c.name;
}

}  // namespace
