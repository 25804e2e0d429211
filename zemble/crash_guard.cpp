// Watchdog, alternate signal stack and nesting bound of the failure path.
#include "zemble/crash_guard.h"

#include <signal.h>
#include <unistd.h>

#include "vorn/system.h"
#include "zemble/failure_output.h"
#include "zemble/failure_signals.h"

namespace {

// Room for the whole failure path (logging, the dump, starting the reporter, exit).
alignas(16) char segv_stack[512 * 1024];

volatile sig_atomic_t segv_depth = 0;
volatile sig_atomic_t watchdog_armed = 0;
volatile sig_atomic_t failure_begun = 0;

void watchdogFired(int) { _exit(255); }

void brokenPipe(int) {}

}  // namespace

void armCrashWatchdog() {
  if (watchdog_armed) return;
  setFailureHandler(SIGALRM, watchdogFired, SA_NODEFER);
  watchdog_armed = 1;
  alarm(kCrashWatchdogSeconds);
}

void extendCrashWatchdog() {
  if (watchdog_armed) alarm(kCrashWatchdogSeconds);
}

void beginFailure() {
  armCrashWatchdog();
  failure_begun = 1;
  setFailureHandler(SIGPIPE, brokenPipe, SA_RESTART);
  HoldQuitSignals();
  boundStandardOutput();
}

bool failureHasBegun() { return failure_begun; }

void installSegvHandler(void (*handler)(int)) {
  stack_t stack = {};
  stack.ss_sp = segv_stack;
  stack.ss_size = sizeof segv_stack;
  sigaltstack(&stack, nullptr);
  setFailureHandler(SIGSEGV, handler, SA_NODEFER);
}

void enterSegvHandler() {
  // The first fault runs the failure path, a fault inside it runs the second-entry
  // rule; a fault inside that means even logging breaks.
  segv_depth = segv_depth + 1;
  if (segv_depth > 2) _exit(255);
}
