// Watchdog, alternate signal stack and nesting bound of the failure path.
#include "zemble/crash_guard.h"

#include <signal.h>
#include <time.h>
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
volatile sig_atomic_t watchdog_fired = 0;
volatile sig_atomic_t watchdog_on_alarm = 0;
timer_t watchdog;

// What stdio still holds goes out first: _exit would drop it, and with standard output a
// file that is every line since the last full buffer ("Crash", the script's error). A
// later firing that lands while that write waits exits at once.
void watchdogFired(int) {
  if (!watchdog_fired) {
    watchdog_fired = 1;
    salvageStandardOutput();
  }
  _exit(255);
}

void brokenPipe(int) {}

// The whole period from now, then once a second in case a firing finds the signal held up.
void setWatchdogPeriod() {
  itimerspec const when = {{1, 0}, {kCrashWatchdogSeconds, 0}};
  timer_settime(watchdog, 0, &when, nullptr);
}

}  // namespace

void armCrashWatchdog() {
  if (watchdog_armed) return;
  setFailureHandler(watchdogSignal(), watchdogFired, SA_NODEFER);
  watchdog_armed = 1;
  if (startThreadTimer(watchdogSignal(), {kCrashWatchdogSeconds, 0}, {1, 0}, &watchdog)) return;
  // No timer can be made (the user's limit of queued signals is spent): alarm() then
  // bounds the path, which the scripts could reset, but which needs no queued signal.
  watchdog_on_alarm = 1;
  setFailureHandler(SIGALRM, watchdogFired, SA_NODEFER);
  alarm(kCrashWatchdogSeconds);
}

void extendCrashWatchdog() {
  if (watchdog_on_alarm)
    alarm(kCrashWatchdogSeconds);
  else if (watchdog_armed)
    setWatchdogPeriod();
}

void beginFailure() {
  armCrashWatchdog();
  failure_begun = 1;
  setFailureHandler(SIGPIPE, brokenPipe, SA_RESTART);
  HoldQuitSignals();
  holdEndingSignals();
  if (watchdog_on_alarm) setFailureHandler(SIGALRM, watchdogFired, SA_NODEFER);  // not held, then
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
