// Signal handlers and thread timers for the failure path: the small pieces that the
// watchdog, the bounded standard output and the state call's bound all build on.
#pragma once

#include <signal.h>
#include <time.h>

// The failure path's own real-time signals, one per timer; no other code may use them.
int stateCallTimerSignal();  // the bound on the scripts' state call (failure_state_call.h)
int writeTimerSignal();      // a timed write to a terminal (failure_output.h)
// Hands another thread's uncaught exception to the main thread (uncaught_exception.h).
int uncaughtExceptionSignal();
// Each of these is acted on only when this process sent it (sentByThisProcess); sent
// from outside, it is dropped.

// Installs `handler` for the signal `number` with the sigaction `flags`, running on the
// alternate signal stack as every handler of the failure path does. Without SA_RESTART
// in `flags`, a read or a wait the signal lands in returns EINTR instead of going on.
void setFailureHandler(int number, void (*handler)(int), int flags);
// The same for a handler that is given the signal's origin (SA_SIGINFO).
void setFailureInfoHandler(int number, void (*handler)(int, siginfo_t*, void*), int flags);
// True when the signal came from this process itself: raise, abort, tgkill or sigqueue
// by one of its threads, or one of its timers.
bool sentByThisProcess(siginfo_t const* info);

// Makes `timer` send the signal `number` to the calling thread alone, first after `first`
// and then every `repeat` until it is deleted. A signal for the process could go to a
// thread of the OpenGL driver or of the sound library and leave this thread's wait alone.
// System calls only (glibc allocates nothing for such a timer), so safe inside a signal
// handler. False when no timer can be made.
bool startThreadTimer(int number, timespec first, timespec repeat, timer_t* timer);

// From now on no signal whose default action ends the process does so: each is caught by
// a handler that drops it, so a program started from here on gets the default action back
// at exec. Left alone: SIGKILL and SIGSTOP (they cannot be caught), SIGSEGV (the failure
// path's own), SIGINT and SIGTERM (the framework holds those, HoldQuitSignals), SIGPIPE
// (crash_guard.h), every signal ignored now and every signal with a handler of the
// path's own (set with the two functions above; those above check where they come from).
// The framework's handlers that end the process by a signal are replaced too. SIGBUS, SIGFPE, SIGILL,
// SIGTRAP and SIGSYS are dropped only when sent (kill, a timer): a real fault gets the
// default action back, and the faulting instruction, run again, ends the process as
// before. SIGABRT sent from outside is dropped; abort() within the process (which raises
// it again, at its default action, after a handler returns) hands the failure over to
// the watchdog, never returning. Only async-signal-safe calls.
void holdEndingSignals();
