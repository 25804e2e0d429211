// The watchdog thread, one failure path at a time, the alternate stack and the nesting
// bound of the failure path.
#include "zemble/crash_guard.h"

#include <pthread.h>
#include <semaphore.h>
#include <setjmp.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "vorn/system.h"
#include "zemble/failure_end.h"
#include "zemble/failure_output.h"
#include "zemble/failure_signals.h"
#include "zemble/failure_state_call.h"

namespace {

// Room for the whole failure path (logging, the dump, starting the reporter, exit).
alignas(16) char segv_stack[512 * 1024];

volatile sig_atomic_t segv_depth = 0;
volatile sig_atomic_t failure_begun = 0;

sem_t wake;      // posted once by the failure's first line
sem_t hand_over;  // posted when the path cannot go on where it is
std::atomic<int> watchdog_started{0};
std::atomic<int> watchdog_woken{0};
std::atomic<int> extend_requested{0};
std::atomic<char const*> hand_over_why{nullptr};
pid_t watchdog_process = 0;  // the process the thread runs in (a forked child has none)
pid_t watchdog_thread = 0;
std::atomic<pid_t> path_owner{0};

// Where a fault on the watchdog's thread goes back to (the dump reads memory that a
// stuck thread was changing): the watchdog goes on without what faulted.
sigjmp_buf* volatile watchdog_fault_return = nullptr;

bool watchdogRunsHere() { return watchdog_started.load() && watchdog_process == getpid(); }

void brokenPipe(int) {}

long millisecondsBetween(timespec const& from, timespec const& to) {
  return (to.tv_sec - from.tv_sec) * 1000L + (to.tv_nsec - from.tv_nsec) / 1000000L;
}

timespec millisecondsAfter(timespec at, long ms) {
  at.tv_nsec += (ms % 1000) * 1000000L;
  at.tv_sec += ms / 1000 + at.tv_nsec / 1000000000L;
  at.tv_nsec %= 1000000000L;
  return at;
}

// Waits one step, or less when a hand-over comes; true when one came. Gives the step's
// length as it counts: what the clock says, but a second at most (a stop counts as one).
bool waitOneStep(long* counted_ms) {
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  timespec const until = millisecondsAfter(start, kCrashWatchdogTickMs);
  int result;
  while ((result = sem_clockwait(&hand_over, CLOCK_MONOTONIC, &until)) != 0 && errno == EINTR) {
  }
  timespec end;
  clock_gettime(CLOCK_MONOTONIC, &end);
  *counted_ms = std::min(std::max(0L, millisecondsBetween(start, end)), 1000L);
  return result == 0;
}

static_assert(kFailureStateCallSeconds == 3, "the line below names the state call's bound");

void* watchdogMain(void*) {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, nullptr);
  watchdog_thread = gettid();
  while (sem_wait(&wake) != 0) {
  }
  long counted_ms = 0;
  for (;;) {
    long step_ms = 0;
    if (waitOneStep(&step_ms)) finishFailureEnd(hand_over_why.load());
    if (extend_requested.exchange(0)) counted_ms = 0;
    counted_ms += step_ms;
    if (stateCallBoundStep(step_ms))
      finishFailureEnd("the scripts did not give their state string in time (within 3 s), stuck where no hook "
                       "runs (a C function, a finalizer or compiled code)");
    if (counted_ms >= kCrashTakeOverSeconds * 1000L)
      finishFailureEnd("the failure path did not end within its bound");
  }
}

// The first thread to begin a failure runs the path; any other is parked for good.
void claimFailurePath() {
  pid_t const self = gettid();
  pid_t owner = 0;
  if (!path_owner.compare_exchange_strong(owner, self) && owner != self) parkThisThread();
}

// A child made by fork has no thread but the one that forked: it gets a watchdog of its
// own, idle as the parent's was at start.
void startWatchdogInChild() {
  watchdog_started.store(0);
  watchdog_woken.store(0);
  extend_requested.store(0);
  hand_over_why.store(nullptr);
  path_owner.store(0);
  startCrashWatchdog();
}

}  // namespace

void startCrashWatchdog() {
  static bool fork_handler = false;
  if (!fork_handler) fork_handler = pthread_atfork(nullptr, nullptr, startWatchdogInChild) == 0;
  if (watchdog_started.load()) return;
  sem_init(&wake, 0, 0);
  sem_init(&hand_over, 0, 0);
  // Every signal blocked while the thread is made: it starts with that mask.
  sigset_t all, saved;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &saved);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  if (pthread_create(&thread, &attributes, watchdogMain, nullptr) == 0) {
    pthread_setname_np(thread, "crash watchdog");
    watchdog_process = getpid();
    watchdog_started.store(1);
  }
  pthread_attr_destroy(&attributes);
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

void armCrashWatchdog() {
  if (watchdog_woken.exchange(1)) return;
  sem_post(&wake);
}

void extendCrashWatchdog() { extend_requested.store(1); }

void handOverFailure(char const* why) {
  if (!watchdogRunsHere()) finishFailureEnd(why);  // no watchdog in this process: the end runs here
  char const* none = nullptr;
  hand_over_why.compare_exchange_strong(none, why);
  armCrashWatchdog();
  sem_post(&hand_over);
  parkThisThread();
}

void parkThisThread() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, nullptr);
  for (;;) pause();
}

bool onWatchdogThread() { return watchdogRunsHere() && gettid() == watchdog_thread; }

void setWatchdogFaultReturn(sigjmp_buf* where) {
  // The thread blocks every signal, and a fault of a blocked signal ends the process: the
  // two fault signals are let through while there is somewhere to go back to.
  sigset_t faults;
  sigemptyset(&faults);
  sigaddset(&faults, SIGSEGV);
  sigaddset(&faults, SIGBUS);
  if (!where) pthread_sigmask(SIG_BLOCK, &faults, nullptr);
  watchdog_fault_return = where;
  if (where) pthread_sigmask(SIG_UNBLOCK, &faults, nullptr);
}

void beginFailureAt(char const* file, int line) {
  claimFailurePath();
  if (!failure_begun) noteFailurePlace(file, line);
  armCrashWatchdog();
  failure_begun = 1;
  setFailureHandler(SIGPIPE, brokenPipe, SA_RESTART);
  HoldQuitSignals();
  holdEndingSignals();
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
  if (onWatchdogThread() && watchdog_fault_return) {
    sigjmp_buf* const back = watchdog_fault_return;
    watchdog_fault_return = nullptr;
    siglongjmp(*back, 1);
  }
  claimFailurePath();
  // The first fault runs the failure path, a fault inside it runs the second-entry
  // rule; a fault inside that means even logging breaks.
  segv_depth = segv_depth + 1;
  if (segv_depth > 2) _exit(255);
}
