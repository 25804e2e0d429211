// Bounded writes to standard output for the failure path.
#include "zemble/failure_output.h"

#include <fcntl.h>
#include <poll.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>

namespace {

enum class Writer {
  kStdio,     // ordinary buffered output: the file takes every write
  kPrivate,   // a non-blocking open file description of our own on the same pipe or terminal
  kPolled,    // standard output itself, in writes that poll has found room for
};

Writer writer = Writer::kStdio;
int private_fd = -1;
long wait_left_ms = kFailureOutputWaitMs;

int writeFd() { return writer == Writer::kPrivate ? private_fd : STDOUT_FILENO; }

// Waits until `fd` takes more bytes, or until the bound is spent. True also when the
// reader has gone: the write then fails at once.
bool waitForRoom(int fd) {
  pollfd watched = {fd, POLLOUT, 0};
  for (;;) {
    auto const start = std::chrono::steady_clock::now();
    int const ready = poll(&watched, 1, static_cast<int>(wait_left_ms));
    int const poll_errno = errno;
    auto const waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    wait_left_ms = std::max(0L, wait_left_ms - static_cast<long>(waited.count()));
    if (ready >= 0 || poll_errno != EINTR) return ready > 0;
  }
}

// Polled writes stay within PIPE_BUF: after POLLOUT a pipe has room for that much, so
// such a write cannot block.
void writeWithin(char const* data, size_t size) {
  int const fd = writeFd();
  size_t const most = writer == Writer::kPolled ? PIPE_BUF : size;
  while (size > 0) {
    if (writer == Writer::kPolled && !waitForRoom(fd)) return;
    ssize_t const n = write(fd, data, std::min(size, most));
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN && waitForRoom(fd)) {
      continue;
    } else {
      return;  // a broken pipe, a write error, or no room within the bound: drop the rest
    }
  }
}

// Sends on what stdio holds for standard output (lines from before the failure, a
// script's io.write). Its own flush would block on a full pipe, so it writes through the
// private description, swapped in for the call; without one, only what a polled write
// can take at once goes out. Whatever is left is dropped.
void flushStdioWithin() {
  size_t const pending = __fpending(stdout);
  if (pending == 0) return;
  if (writer == Writer::kPrivate && waitForRoom(private_fd)) {
    int const saved = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved >= 0 && dup2(private_fd, STDOUT_FILENO) >= 0) {
      std::fflush(stdout);
      dup2(saved, STDOUT_FILENO);
    }
    if (saved >= 0) close(saved);
  } else if (writer == Writer::kPolled && pending <= PIPE_BUF && waitForRoom(STDOUT_FILENO)) {
    std::fflush(stdout);
  }
  __fpurge(stdout);
}

}  // namespace

void boundStandardOutput() {
  static bool done = false;
  if (done) return;
  done = true;
  struct stat info;
  if (fstat(STDOUT_FILENO, &info) != 0) return;  // closed: every write fails at once
  if (S_ISFIFO(info.st_mode) || isatty(STDOUT_FILENO)) {
    // A description of our own: O_NONBLOCK on the shared one would reach every other
    // process writing to it, and the programs the failure path starts.
    private_fd = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    writer = private_fd >= 0 ? Writer::kPrivate : Writer::kPolled;
  } else if (S_ISSOCK(info.st_mode)) {
    writer = Writer::kPolled;
  }
}

bool standardOutputIsBounded() { return writer != Writer::kStdio; }

void writeBoundedOutput(char const* data, size_t size) {
  flushStdioWithin();
  writeWithin(data, size);
}

void flushStandardOutput() {
  if (standardOutputIsBounded())
    flushStdioWithin();
  else
    std::fflush(stdout);
}
