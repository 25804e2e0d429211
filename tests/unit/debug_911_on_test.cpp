// The crash dump's format and the reporting step with the flag report on and off.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>

#include "child_process.h"
#include "temp_dir.h"
#include "zemble/debug_911_on.h"
#include "zemble/os.h"

namespace {

TEST(CrashDump, OneLinePerEntryWithTrailingNewlinesReplacedByOne) {
  // Trailing newlines collapse to one per entry, and an entry with none gets one. For example,
  // "two\n\n" gives "two\n", and both "\n" and "" give "\n", which together produce the three
  // newlines after "two".
  dbgrecord() = {"plain", "one\n", "two\n\n", "\n", "", "multi\nline\n", "last"};
  std::string const path = writeDebug();
  // The dump is written under /tmp, named with the fixed prefix plus six word characters.
  EXPECT_TRUE(std::regex_match(path, std::regex("/tmp/k-vox-\\w{6}"))) << path;
  EXPECT_EQ("plain\none\ntwo\n\n\nmulti\nline\nlast\n", readFile(path));
  std::remove(path.c_str());
  dbgrecord().clear();
}

TEST(ReportingStep, WithReportOffDoesNothing) {
  ChildRun run = runInChild([] {
    FLAGS_report = false;
    Prepare911("zemble/core.cpp", 12);
  });
  // With report off, the child exits normally and prints nothing, so Prepare911 returns without
  // writing a dump.
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", run.out);
}

TEST(ReportingStep, WritesTheDumpAndStartsTheReporterWithSixArguments) {
  TempDir dir;
  // The script writes its name and arguments to args.tmp and then renames it, so args.txt only
  // ever appears complete.
  dir.write("reporter", "#!/bin/sh\nfor a in \"$0\" \"$@\"; do echo \"$a\"; done > args.tmp\nmv args.tmp args.txt\n", true);
  static std::string where;
  where = dir.path();
  ChildRun run = runInChild([] {
    // The child works in `dir`, so the script's relative files land there.
    chdir(where.c_str());
    int argc = 1;
    char const* args[] = {"unit_tests", nullptr};
    char const** argv = args;
    set_exename(&argc, &argv);
    FLAGS_report = true;
    dbgrecord().clear();
    LOGF("before the failure\n");
    Prepare911("zemble/some_file.cpp", 1207);
  });
  EXPECT_EQ(0, run.status);
  std::smatch dump;
  ASSERT_TRUE(std::regex_match(run.out, dump, std::regex("before the failure\nWrote debug dump to (\\S+)\ntrying to execv\n")))
      << run.out;
  EXPECT_EQ("before the failure\n", readFile(dump[1]));
  // The reporter runs apart from the child, so the test polls for up to 100 × 50 ms = 5 s.
  for (int i = 0; i < 100 && !fileExists(dir.file("args.txt")); ++i) usleep(50000);
  struct stat info;
  stat("/proc/self/exe", &info);
  // Six arguments follow the script's name: the program name, the dump path, the name with its
  // version, the failing file, its line, and the size of the running executable.
  EXPECT_EQ("reporter\nlumen_drift\n" + dump[1].str() + "\nlumen_drift-1.0\nzemble/some_file.cpp\n1207\n" +
                std::to_string(info.st_size) + "\n",
            readFile(dir.file("args.txt")));
  std::remove(dump[1].str().c_str());
}

}  // namespace
