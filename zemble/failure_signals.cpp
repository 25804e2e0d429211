// Signal handlers and thread timers for the failure path.
#include "zemble/failure_signals.h"

#include <signal.h>
#include <unistd.h>

#include "zemble/crash_guard.h"

namespace {

// Signals that end the process by default and are held by a handler that drops them.
int const kDroppedSignals[] = {SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                               SIGPROF, SIGIO,   SIGXCPU, SIGXFSZ, SIGPWR,  SIGSTKFLT};
// Signals that a fault raises as well: held only when something sent them.
int const kFaultSignals[] = {SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

void dropSignal(int) {}

// The signals that have a handler of the path's own (not one that drops them): those
// keep it when the others are held. sigaddset is async-signal-safe.
sigset_t own_handlers;

// A signal sent by kill, sigqueue or a timer carries a code of 0 or below; the kernel
// gives a fault a positive one.
void dropSentSignal(int number, siginfo_t* info, void*) {
  if (info->si_code > 0) signal(number, SIG_DFL);  // the instruction runs again and faults
}

bool isIgnored(int number) {
  struct sigaction current = {};
  return sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// glibc's abort() raises SIGABRT, and when the handler returns, raises it again at its
// default action: the handler of a failure under way therefore never returns.
void abortDuringFailure(int, siginfo_t* info, void*) {
  if (sentByThisProcess(info)) handOverFailure("abort() was called while the failure was handled");
}

void holdSentSignal(int number) {
  struct sigaction action = {};
  action.sa_sigaction = dropSentSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
}

}  // namespace

int stateCallTimerSignal() { return SIGRTMIN; }
int writeTimerSignal() { return SIGRTMIN + 1; }
int uncaughtExceptionSignal() { return SIGRTMIN + 4; }

void setFailureHandler(int number, void (*handler)(int), int flags) {
  if (handler != dropSignal) sigaddset(&own_handlers, number);
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = SA_ONSTACK | flags;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
}

void setFailureInfoHandler(int number, void (*handler)(int, siginfo_t*, void*), int flags) {
  sigaddset(&own_handlers, number);
  struct sigaction action = {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_ONSTACK | SA_SIGINFO | flags;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
}

bool sentByThisProcess(siginfo_t const* info) {
  if (info->si_code == SI_TIMER) return true;  // timers of other processes send nothing here
  return (info->si_code == SI_TKILL || info->si_code == SI_QUEUE || info->si_code == SI_USER) &&
         info->si_pid == getpid();
}

bool startThreadTimer(int number, timespec first, timespec repeat, timer_t* timer) {
  sigevent event = {};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = number;
  event._sigev_un._tid = gettid();  // glibc names no field for it
  if (timer_create(CLOCK_MONOTONIC, &event, timer) != 0) return false;
  itimerspec const when = {repeat, first};
  timer_settime(*timer, 0, &when, nullptr);
  return true;
}

void holdEndingSignals() {
  // SA_RESTART: a dropped signal does not break the path's own reads, writes and waits.
  for (int number : kDroppedSignals)
    if (!isIgnored(number)) setFailureHandler(number, dropSignal, SA_RESTART);
  for (int number : kFaultSignals)
    if (!isIgnored(number)) holdSentSignal(number);
  if (!isIgnored(SIGABRT)) setFailureInfoHandler(SIGABRT, abortDuringFailure, SA_RESTART);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
    if (!sigismember(&own_handlers, number) && !isIgnored(number)) setFailureHandler(number, dropSignal, SA_RESTART);
}
