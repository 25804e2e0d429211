// Bounded writes to standard output for the failure path.
#include "zemble/failure_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>

#include "vorn/stdout_drain.h"
#include "zemble/failure_signals.h"

namespace {

enum class Writer {
  kStdio,     // ordinary buffered output: the file takes every write
  kPrivate,   // a non-blocking open file description of our own on the same pipe or terminal
  kPolled,    // standard output itself, in writes that poll has found room for
  kTimed,     // standard output itself, in writes that a timer ends once the bound is spent
};

Writer writer = Writer::kStdio;
int private_fd = -1;
long wait_left_ms = kFailureOutputWaitMs;

// After the first expiry the timer fires again at this interval until it is deleted, so
// a write that began just after an expiry still ends.
constexpr long kWriteTimerRepeatMs = 10;

int writeFd() { return writer == Writer::kPrivate ? private_fd : STDOUT_FILENO; }

// Takes the time since `start` off what is left of the bound.
void spendSince(std::chrono::steady_clock::time_point start) {
  auto const spent =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  wait_left_ms = std::max(0L, wait_left_ms - static_cast<long>(spent.count()));
}

// Waits until `fd` takes more bytes, or until the bound is spent. True also when the
// reader has gone: the write then fails at once.
bool waitForRoom(int fd) {
  pollfd watched = {fd, POLLOUT, 0};
  for (;;) {
    auto const start = std::chrono::steady_clock::now();
    int const ready = poll(&watched, 1, static_cast<int>(wait_left_ms));
    int const poll_errno = errno;
    spendSince(start);
    if (ready >= 0 || poll_errno != EINTR) return ready > 0;
  }
}

timespec millisecondsFrom(long ms) { return {ms / 1000, (ms % 1000) * 1000000L}; }

// The signal's handler does nothing and is installed without SA_RESTART: a write that the
// signal interrupts returns what it wrote so far, or fails with EINTR.
void writeTimerFired(int) {}

// A blocking write to a terminal whose reader has stopped waits for room to take all it
// was given, even after poll found room for some. So the write runs under a timer of this
// thread's own, made for the one call (a child forked by the failure path has none of its
// parent's timers) and deleted after it, and the signal is let through for its length.
// When no timer can be made nothing is written: an unbounded write is not risked. This
// too is safe inside a signal handler (startThreadTimer).
ssize_t timedWrite(int fd, char const* data, size_t size) {
  sigset_t timer_signal, saved_mask;
  sigemptyset(&timer_signal);
  sigaddset(&timer_signal, writeTimerSignal());
  pthread_sigmask(SIG_UNBLOCK, &timer_signal, &saved_mask);
  auto const start = std::chrono::steady_clock::now();
  // A write with room goes out even once the bound is spent, as a non-blocking one would.
  timer_t timer;
  if (!startThreadTimer(writeTimerSignal(), millisecondsFrom(std::max(1L, wait_left_ms)),
                        millisecondsFrom(kWriteTimerRepeatMs), &timer)) {
    pthread_sigmask(SIG_SETMASK, &saved_mask, nullptr);
    return 0;
  }
  ssize_t const written = write(fd, data, size);
  int const write_errno = errno;
  timer_delete(timer);
  spendSince(start);
  pthread_sigmask(SIG_SETMASK, &saved_mask, nullptr);
  errno = write_errno;
  return written;
}

// Polled writes stay within PIPE_BUF: after POLLOUT a pipe has room for that much, so
// such a write cannot block. A timed write may wait, but only within the bound.
void writeWithin(char const* data, size_t size) {
  int const fd = writeFd();
  bool const polled = writer == Writer::kPolled || writer == Writer::kTimed;
  size_t const most = writer == Writer::kPolled ? PIPE_BUF : size;
  while (size > 0) {
    if (polled && !waitForRoom(fd)) return;
    ssize_t const n =
        writer == Writer::kTimed ? timedWrite(fd, data, size) : write(fd, data, std::min(size, most));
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
// private description, swapped in for the call; without one, the bytes in stdio's buffer
// go out through the bounded writes. Whatever is left is dropped.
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
  } else if (writer == Writer::kPolled || writer == Writer::kTimed) {
    DrainStandardOutput(writeWithin);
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
    if (private_fd >= 0) {
      writer = Writer::kPrivate;
    } else if (S_ISFIFO(info.st_mode)) {
      writer = Writer::kPolled;
    } else {
      // A terminal reports room while it has less than PIPE_BUF bytes free: no size of
      // write is known not to block there.
      setFailureHandler(writeTimerSignal(), writeTimerFired, 0);
      writer = Writer::kTimed;
    }
  } else if (S_ISSOCK(info.st_mode)) {
    writer = Writer::kPolled;
  }
}

bool standardOutputIsBounded() { return writer != Writer::kStdio; }

void writeBoundedOutput(char const* data, size_t size) {
  flushStdioWithin();
  writeWithin(data, size);
}

void salvageStandardOutput() {
  DrainStandardOutput(writeWithin);
}

void writeStandardOutputRaw(char const* data, size_t size) { writeWithin(data, size); }

void flushStandardOutput() {
  if (standardOutputIsBounded())
    flushStdioWithin();
  else
    std::fflush(stdout);
}
