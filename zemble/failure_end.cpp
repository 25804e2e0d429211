// The failure path's end with system calls only.
#include "zemble/failure_end.h"

#include <fcntl.h>
#include <setjmp.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game.h"
#include "zemble/crash_guard.h"
#include "zemble/debug_911_on.h"
#include "zemble/failure_output.h"
#include "zemble/failure_state_call.h"
#include "zemble/os.h"

namespace {

std::atomic<char const*> failure_file{"(unknown)"};
std::atomic<int> failure_line{0};

std::atomic<int> taken_over{0};
std::atomic<pid_t> end_thread{0};
std::atomic<int> path_in_step{0};
std::atomic<int> dump_settled{0};
std::atomic<int> reporter_settled{0};

// How long the end waits for a step of the path that is under way (it may just be slow)
// before it counts it as stuck and does the step itself.
constexpr long kStepWaitMs = 1000;

// The reporter's arguments, formatted here at the end into room of their own.
char dump_path[32];
char version[64];
char line_text[16];
char size_text[24];

void writeText(char const* text) { writeStandardOutputRaw(text, std::strlen(text)); }

void waitForThePathsStep() {
  for (long waited = 0; path_in_step.load() && waited < kStepWaitMs; waited += 10) {
    timespec const ten_ms = {0, 10 * 1000 * 1000};
    nanosleep(&ten_ms, nullptr);
  }
}

// The dump from the debug record, ending with `why`; false when it cannot be written.
bool writeDump(char const* why) {
  std::strcpy(dump_path, "/tmp/k-vox-XXXXXX");
  int const fd = mkstemp(dump_path);
  if (fd < 0) {
    dump_path[0] = '\0';
    return false;
  }
  bool written = false;
  sigjmp_buf fault;
  if (sigsetjmp(fault, 1) == 0) {
    setWatchdogFaultReturn(onWatchdogThread() ? &fault : nullptr);
    written = writeDebugRecordTo(fd, why);
  }
  setWatchdogFaultReturn(nullptr);
  return close(fd) == 0 && written;
}

void startReporter() {
  std::snprintf(version, sizeof version, "%s-%s", game_slug, game_version);
  std::snprintf(line_text, sizeof line_text, "%d", failure_line.load());
  struct stat info;
  long long const size = stat(executablePathText(), &info) == 0 ? static_cast<long long>(info.st_size) : 0;
  std::snprintf(size_text, sizeof size_text, "%lld", size);
  char const* argv[] = {"reporter", game_slug, dump_path, version, failure_file.load(), line_text, size_text, nullptr};
  if (!startProgram("reporter", argv)) startProgram("/usr/games/reporter", argv);
}

}  // namespace

void noteFailurePlace(char const* file, int line) {
  failure_file.store(file);
  failure_line.store(line);
}

void beginPathStep() {
  path_in_step.store(1);
  if (taken_over.load()) {
    path_in_step.store(0);
    parkThisThread();
  }
}

void endPathStep() { path_in_step.store(0); }

void markDumpSettled(char const* path) {
  if (path && std::strlen(path) < sizeof dump_path) std::strcpy(dump_path, path);
  dump_settled.store(1);
}

void markReporterSettled() { reporter_settled.store(1); }

void parkUnlessTheEndsThread() {
  if (taken_over.load() && gettid() != end_thread.load()) parkThisThread();
}

void finishFailureEnd(char const* why) {
  if (taken_over.exchange(1)) parkThisThread();  // a second caller: the first one ends it
  end_thread.store(gettid());
  waitForThePathsStep();
  killStateCallCommandsAtTheEnd();
  static char reason[512];
  std::snprintf(reason, sizeof reason, "Failure path cut short: %s", why);
  // The dump and the reporter first: standard output may make the end wait for its
  // reader, within its bound.
  bool have_dump = dump_settled.load() && dump_path[0] != '\0';
  bool const writes_dump = !dump_settled.load() && FLAGS_report;
  if (writes_dump) have_dump = writeDump(reason);
  // Again: a command that the state call was starting as the end took over has started
  // by now (no other is started from here on, parkUnlessTheEndsThread).
  killStateCallCommandsAtTheEnd();
  if (have_dump && !reporter_settled.load()) startReporter();
  // What the game had logged and stdio still holds, then the end's own lines.
  salvageStandardOutput();
  writeText(reason);
  writeText("\n");
  if (writes_dump && have_dump) {
    writeText("Wrote debug dump to ");
    writeText(dump_path);
    writeText("\n");
  } else if (writes_dump) {
    writeText("Failed to write file, aborting with a vengeance\n");
  }
  _exit(255);
}
