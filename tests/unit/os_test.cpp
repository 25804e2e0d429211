// Platform services: the executable's path and size, temporary files, the user's
// directories and starting another program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <regex>
#include <string>

#include "child_process.h"
#include "temp_dir.h"
#include "zemble/os.h"

namespace {

// An existing self link is returned without resolving it. Otherwise the program path is returned
// if that file exists, and if it does not, ".exe" is appended to it.
TEST(ExecutablePath, FallsBackToTheProgramPathThenAppendsExe) {
  TempDir dir;
  dir.write("game", "");
  dir.write("tool.exe", "");
  std::string const missing_link = dir.file("no-such-link");
  struct Case {
    std::string self_link, program, expected;
  } const cases[] = {
      {"/proc/self/exe", "ignored", "/proc/self/exe"},  // the link itself, unresolved
      {missing_link, dir.file("game"), dir.file("game")},
      {missing_link, dir.file("tool"), dir.file("tool.exe")},
      {missing_link, "lumen_drift", "lumen_drift.exe"},  // a name found through PATH
  };
  for (Case const& c : cases)
    EXPECT_EQ(c.expected, findExecutablePath(c.self_link.c_str(), c.program.c_str())) << c.program;
}

// Runs in a child because set_exename keeps process-wide state. The expected size comes from stat,
// which follows the link to the running binary.
TEST(ExecutablePath, StartUpStepFindsTheRunningProgramAndItsSize) {
  ChildRun run = runInChild([] {
    int argc = 1;
    char const* args[] = {"unit_tests", nullptr};
    char const** argv = args;
    set_exename(&argc, &argv);
    struct stat info;
    stat("/proc/self/exe", &info);
    std::exit(exename() == "/proc/self/exe" && exesize() == static_cast<int>(info.st_size) ? 0 : 1);
  });
  EXPECT_EQ(0, run.status) << run.out;
}

// Each failure runs in its own child: argc 0 fails one check, and exesize before any set_exename
// fails on the stored name being empty.
TEST(ExecutablePath, EmptyArgumentListAndSizeBeforeStartUpFailTheirChecks) {
  ChildRun no_args = runInChild([] {
    int argc = 0;
    char const* args[] = {nullptr};
    char const** argv = args;
    set_exename(&argc, &argv);
  });
  EXPECT_EQ(255, no_args.status);
  EXPECT_TRUE(std::regex_search(no_args.out, std::regex("^Error at zemble/os\\.cpp:\\d+ - \\*argc >= 1\n")));
  ChildRun too_early = runInChild([] { exesize(); });
  EXPECT_EQ(255, too_early.status);
  EXPECT_TRUE(std::regex_search(too_early.out, std::regex("^Error at zemble/os\\.cpp:\\d+ - loc_exename\\.size\\(\\)\n")));
}

// Names follow the /tmp/k-vox- template with six word characters; each file must exist and be
// empty, and the test removes it afterwards.
TEST(TempFiles, EachCallMakesANewEmptyFileFromTheTemplate) {
  std::string const a = getTempFilename(), b = getTempFilename();
  EXPECT_NE(a, b);
  for (std::string const& name : {a, b}) {
    EXPECT_TRUE(std::regex_match(name, std::regex("/tmp/k-vox-\\w{6}"))) << name;
    struct stat info;
    ASSERT_EQ(0, stat(name.c_str(), &info));
    EXPECT_EQ(0, info.st_size);
    unlink(name.c_str());
  }
}

// Both directories are built from HOME and end with '/'. The child keeps the HOME changes out of
// this process.
TEST(UserDirectories, AreFormedFromHome) {
  ChildRun run = runInChild([] {
    setenv("HOME", "/home/ann", 1);
    std::exit(getConfigDirectory() == "/home/ann/.Lumen Drift/" && getDesktopDirectory() == "/home/ann/Desktop/" &&
                      homeIsSet()
                  ? 0
                  : 1);
  });
  EXPECT_EQ(0, run.status);
  ChildRun unset = runInChild([] {
    unsetenv("HOME");
    std::exit(homeIsSet() ? 1 : 0);
  });
  EXPECT_EQ(0, unset.status);
}

TEST(UserDirectories, MakeConfigDirectoryCreatesEveryMissingLevelAndToleratesExisting) {
  TempDir dir;
  // Static so that the capture-less lambda passed to runInChild can read it.
  static std::string where;
  where = dir.path();
  ChildRun run = runInChild([] {
    // An absolute HOME whose levels do not exist yet must be created completely.
    setenv("HOME", (where + "/absolute/ann").c_str(), 1);
    makeConfigDirectory();
    makeConfigDirectory();  // everything exists now: nothing changes, nothing fails
    chdir(where.c_str());
    // A relative HOME is resolved against the directory set by chdir just before.
    setenv("HOME", "home", 1);
    makeConfigDirectory();
  });
  EXPECT_EQ(0, run.status) << run.out;
  EXPECT_EQ("", run.out);
  for (char const* made : {"absolute/ann/.Lumen Drift", "home/.Lumen Drift"}) {
    struct stat info;
    ASSERT_EQ(0, stat(dir.file(made).c_str(), &info)) << made;
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Both directories must have mode 0700 exactly.
    EXPECT_EQ(0700u, info.st_mode & 0777) << made;
  }
}

TEST(SpawnProcess, StartsTheProgramWithItsArgumentsWithoutWaiting) {
  TempDir dir;
  // The script waits 0.2 s before writing, so a SpawnProcess that waited would leave args.txt in
  // place when the child checks. Writing args.tmp and then renaming it means the poll never reads
  // a partial file.
  dir.write("recorder", "#!/bin/sh\nsleep 0.2\nfor a in \"$0\" \"$@\"; do echo \"$a\"; done > args.tmp\nmv args.tmp args.txt\n",
            true);
  static std::string where;
  where = dir.path();
  ChildRun run = runInChild([] {
    chdir(where.c_str());
    SpawnProcess("recorder", {"one", "two words", ""});
    std::exit(fileExists("args.txt") ? 1 : 0);  // not waited for
  });
  EXPECT_EQ(0, run.status);
  // Polls for at most 100 × 50 ms, that is 5 s.
  for (int i = 0; i < 100 && !fileExists(dir.file("args.txt")); ++i) usleep(50000);
  // argv[0] is the program name as given, and the empty last argument is kept as an empty line.
  EXPECT_EQ("recorder\none\ntwo words\n\n", readFile(dir.file("args.txt")));
  EXPECT_EQ("trying to execv\n", run.out);
}

// After a failed start the caller carries on as the same process, and no child is left to reap:
// waitpid fails with ECHILD.
TEST(SpawnProcess, WhenNothingStartsItLogsThreeLinesAndReturnsWithNoSecondProcess) {
  ChildRun run = runInChild([] {
    pid_t const parent = getpid();
    SpawnProcess("no-such-program-here", {"x"});
    if (getpid() != parent) std::exit(7);  // a second process back in the caller
    int status = 0;
    std::exit(waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD ? 0 : 1);  // nothing was left running
  });
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("trying to execv\nexecv failed :(\nexecv *really* failed\n", run.out);
}

// The same newline rule as the log sink: '\n' is added only where it is missing, so "" prints as a
// blank line.
TEST(OutputDebugString, EndsWithExactlyOneNewline) {
  ChildRun run = runInChild([] {
    outputDebugString("a");
    outputDebugString("b\n");
    outputDebugString("");
  });
  EXPECT_EQ("a\nb\n\n", run.out);
}

}  // namespace
