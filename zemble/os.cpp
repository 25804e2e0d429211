// Platform services and the SIGSEGV handler.
#include "zemble/os.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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
#include "zemble/failure_end.h"
#include "zemble/failure_output.h"
#include "zemble/init.h"
#include "zemble/parse.h"
#include "zemble/uncaught_exception.h"

extern char** environ;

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
// script opened (lua-socket's are not close-on-exec) outlives the game in it. It runs in
// this process, which is ending, just before the program starts. One system call where the kernel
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

char const* executablePathText() { return loc_exename.c_str(); }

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

int spawnProgram(pid_t* pid, char const* path, char const* const* argv) {
  // posix_spawn starts the program from a child that shares this process's memory until
  // its exec, runs no atfork handler and takes no lock of malloc's, so it starts even
  // while another thread, or the code a signal's handler interrupted, holds one. The
  // child's signal handlers go back to their default actions before the exec, ignored
  // signals stay ignored, and it starts with no signal blocked. A program that cannot be
  // run is reported here, as the exec's error.
  parkUnlessTheEndsThread();
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  int const error = posix_spawn(pid, path, nullptr, &attributes, const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attributes);
  return error;
}

bool startProgram(char const* path, char const* const* argv) {
  // Every descriptor but the standard three is close-on-exec first: this process is
  // ending, and the program must hold none of them.
  closeOnExecAboveStandardError();
  pid_t pid;
  return spawnProgram(&pid, path, argv) == 0;
}

void SpawnProcess(std::string const& path, std::vector<std::string> const& args) {
  std::vector<char const*> argv;
  argv.push_back(path.c_str());
  for (std::string const& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  std::string const fallback = "/usr/games/" + path;

  // Each line goes out before the program starts, so its own output comes after it.
  LOGF("trying to execv\n");
  flushStandardOutput();
  if (startProgram(path.c_str(), argv.data())) return;
  LOGF("execv failed :(\n");
  flushStandardOutput();
  if (startProgram(fallback.c_str(), argv.data())) return;
  LOGF("execv *really* failed\n");
  flushStandardOutput();
}

void outputDebugString(std::string const& text) {
  std::printf("%s", text.c_str());
  if (text.empty() || text.back() != '\n') std::printf("\n");
}

SignalHandler::SignalHandler() {
  startCrashWatchdog();
  installSegvHandler(signal_h);
  installTerminateHandler();
}

void SignalHandler::signal_h(int signal) {
  enterSegvHandler();
  disableStackTrace();
  CHECK(0);
}
