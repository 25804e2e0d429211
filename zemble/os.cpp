// Platform services and the SIGSEGV handler.
#include "zemble/os.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "game.h"
#include "zemble/crash_guard.h"
#include "zemble/debug.h"
#include "zemble/failure_output.h"
#include "zemble/init.h"
#include "zemble/parse.h"
#include "zemble/uncaught_exception.h"

ARGS_DEFINE_BOOL(addr2line, false, "Call addr2line for stack traces");

namespace {

// The descriptor that a /proc/self/fd entry names, or -1 for "." and "..".
int descriptorNamed(char const* name) {
  int fd = 0;
  for (; *name >= '0' && *name <= '9'; ++name) fd = fd * 10 + (*name - '0');
  return *name == '\0' && fd > 0 ? fd : -1;
}

// Marks close-on-exec every descriptor above standard error that /proc/self/fd lists;
// false when it cannot be read.
bool closeOnExecListed() {
  int const directory = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return false;
  alignas(dirent64) char entries[4096];
  long got;
  while ((got = getdents64(directory, entries, sizeof entries)) > 0) {
    for (long at = 0; at < got;) {
      auto const* entry = reinterpret_cast<dirent64 const*>(entries + at);
      int const fd = descriptorNamed(entry->d_name);
      if (fd > STDERR_FILENO) fcntl(fd, F_SETFD, FD_CLOEXEC);
      at += entry->d_reclen;
    }
  }
  close(directory);
  return got == 0;
}

std::string loc_exename;
InitterRegister exename_initter(set_exename, -100);
std::string const directory_delimiter = "/";

// Marks every descriptor above standard error close-on-exec, so a program started from
// here holds standard input, output and error and nothing else: no socket or pipe that a
// script opened (lua-socket's are not close-on-exec) outlives the game in it. The child
// still writes its own lines through them until exec. One system call where the kernel
// has close_range (5.11 on); else every descriptor that /proc/self/fd lists, since the
// descriptor limit says nothing of those opened before it was lowered; without /proc,
// every descriptor up to the higher of the two limits. System calls only, on a buffer of
// the stack, since the failure path may run inside a signal handler.
void closeOnExecAboveStandardError() {
  if (close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  if (closeOnExecListed()) return;
  rlimit limit;
  rlim_t const highest = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? std::max(limit.rlim_cur, limit.rlim_max) : 0;
  int const most = highest > 0 && highest < 1u << 20 ? int(highest) : 1 << 20;
  for (int fd = STDERR_FILENO + 1; fd < most; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

std::string home() {
  char const* value = std::getenv("HOME");
  return value ? value : "";
}

}  // namespace

SignalHandler sighandler;

bool fileExists(std::string const& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

bool fileIsMissing(std::string const& path) {
  // Non-blocking, so that a FIFO does not wait here for a writer.
  int const fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return false;
  }
  return errno == ENOENT || errno == ENOTDIR;
}

std::string findExecutablePath(char const* self_link, char const* program_path) {
  std::string path = self_link;
  if (!fileExists(path)) path = program_path;
  if (!fileExists(path)) path += ".exe";
  return path;
}

void set_exename(int* argc, char const*** argv) {
  CHECK(*argc >= 1);
  loc_exename = findExecutablePath("/proc/self/exe", (*argv)[0]);
  exesize();
}

std::string exename() { return loc_exename; }

int exesize() {
  CHECK(loc_exename.size());
  struct stat info;
  if (stat(loc_exename.c_str(), &info) != 0) {
    LOGF("Couldn't stat file %s\n", loc_exename.c_str());
    CHECK(0);
  }
  return static_cast<int>(info.st_size);
}

std::string getTempFilename() {
  char name[] = "/tmp/k-vox-XXXXXX";
  int fd = mkstemp(name);
  // Without a file of our own, no name: a guessed one could be someone else's.
  if (fd < 0) return std::string();
  close(fd);
  return name;
}

bool homeIsSet() { return std::getenv("HOME") != nullptr; }

std::string getConfigDirectory() { return home() + "/." + game_fullname + "/"; }

std::string getDesktopDirectory() { return home() + "/Desktop/"; }

void makeConfigDirectory() {
  CHECK(directory_delimiter.size() == 1);
  std::string const directory = getConfigDirectory();
  char const separator = directory_delimiter[0];
  std::string path = directory[0] == separator ? directory_delimiter : std::string();
  for (std::string const& piece : tokenize(directory, directory_delimiter)) {
    if (!path.empty() && path != directory_delimiter) path += directory_delimiter;
    path += piece;
    wrap_mkdir(path);
  }
}

int wrap_mkdir(std::string const& path) { return mkdir(path.c_str(), 0700); }

void SpawnProcess(std::string const& path, std::vector<std::string> const& args) {
  std::vector<char const*> argv;
  argv.push_back(path.c_str());
  for (std::string const& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  std::string const fallback = "/usr/games/" + path;

  // Lines still buffered would otherwise be written twice: once by each process.
  flushStandardOutput();
  if (fork() != 0) return;
  closeOnExecAboveStandardError();
  // A successful execv discards whatever is still buffered: flush each line first. The
  // failure path's signal handlers return to their default actions at execv.
  LOGF("trying to execv\n");
  flushStandardOutput();
  execv(path.c_str(), const_cast<char* const*>(argv.data()));
  LOGF("execv failed :(\n");
  flushStandardOutput();
  execv(fallback.c_str(), const_cast<char* const*>(argv.data()));
  LOGF("execv *really* failed\n");
}

void outputDebugString(std::string const& text) {
  std::printf("%s", text.c_str());
  if (text.empty() || text.back() != '\n') std::printf("\n");
}

SignalHandler::SignalHandler() {
  installSegvHandler(signal_h);
  installTerminateHandler();
}

void SignalHandler::signal_h(int signal) {
  enterSegvHandler();
  armCrashWatchdog();
  disableStackTrace();
  CHECK(0);
}
