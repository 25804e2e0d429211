// Writing out stdio's buffer of standard output by system calls alone.
#include "vorn/stdout_drain.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace {

long nowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// Waits for room in `fd` until `deadline_ms`; true also when the reader has gone, so
// that the write then fails at once.
bool waitForRoom(int fd, long deadline_ms) {
  pollfd watched = {fd, POLLOUT, 0};
  for (;;) {
    long const left = deadline_ms - nowMs();
    if (left <= 0) return false;
    int const ready = poll(&watched, 1, static_cast<int>(left));
    if (ready >= 0 || errno != EINTR) return ready > 0;
  }
}

// A regular file (or a disk) takes every write at once. Anything else may have a reader
// that takes nothing: it is written without blocking, through a description of our own
// (O_NONBLOCK on the shared one would reach every process writing to it), or, where none
// can be opened (a socket), in writes of at most PIPE_BUF after poll found room, which a
// pipe takes without blocking.
void writeWithinBound(char const* data, size_t size) {
  struct stat info;
  if (fstat(STDOUT_FILENO, &info) != 0) return;
  bool const takes_all = S_ISREG(info.st_mode) || S_ISBLK(info.st_mode);
  int const own = takes_all ? -1 : open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  int const fd = own >= 0 ? own : STDOUT_FILENO;
  size_t const most = takes_all || own >= 0 ? size : PIPE_BUF;
  long const deadline_ms = nowMs() + kDrainWaitMs;
  while (size > 0) {
    if (!takes_all && !waitForRoom(fd, deadline_ms)) break;
    ssize_t const n = write(fd, data, size < most ? size : most);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      break;  // a reader that has gone, or a write error: the rest is dropped
    }
  }
  if (own >= 0) close(own);
}

// Runs `write` with SIGPIPE held back, and takes back the SIGPIPE that a reader gone
// raised, so that the write fails with EPIPE and the process ends as its caller ends it.
void withoutBrokenPipeSignal(OutputWriter write, char const* data, size_t size) {
  sigset_t broken_pipe, saved, pending;
  sigemptyset(&broken_pipe);
  sigaddset(&broken_pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &broken_pipe, &saved);
  sigpending(&pending);
  bool const pending_before = sigismember(&pending, SIGPIPE);
  write(data, size);
  sigpending(&pending);
  if (!pending_before && sigismember(&pending, SIGPIPE)) {
    timespec const no_wait = {0, 0};
    sigtimedwait(&broken_pipe, nullptr, &no_wait);
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace

void DrainStandardOutput(OutputWriter write) {
  size_t const pending = __fpending(stdout);
  if (pending == 0) return;
  char const* const data = stdout->_IO_write_base;  // glibc: the pending bytes start there
  if (write)
    write(data, pending);
  else
    withoutBrokenPipeSignal(writeWithinBound, data, pending);
}
