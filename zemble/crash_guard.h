// Guards that make the failure path end the process with status 255 whatever state the
// process is in: a watchdog thread that finishes the path's end itself when the path
// stalls (a lock held by the code that faulted, a hung child start, a stop), one path at
// a time across threads, an alternate stack for the segmentation-fault handler (a stack
// overflow leaves none), a bound on nested faults, and nothing from outside (standard
// output's reader, a quit signal) that stops the path or ends it early.
#pragma once

#include <setjmp.h>

// Seconds from the failure's first line within which the crash dump and the reporter
// come: past kCrashTakeOverSeconds the watchdog does what the path has not done yet
// (failure_end.h), and at kCrashWatchdogSeconds it ends the process whatever is left.
constexpr unsigned kCrashWatchdogSeconds = 10;
constexpr unsigned kCrashTakeOverSeconds = 7;
// The watchdog's step. It counts steps, each at most a second long, not the wall clock
// alone: a stop (SIGSTOP, a debugger) counts as one step, so after the continue the path
// still has its time and the report still comes.
constexpr unsigned kCrashWatchdogTickMs = 100;

// Starts the watchdog thread, idle until a failure begins. Called once at start-up,
// before anything that can fail; the thread blocks every signal, so no signal mask of
// the scripts' and no queued-signal limit can hold it back.
void startCrashWatchdog();
// Starts the watchdog's count unless it is running: the failure's first line does it
// (beginFailure), so the bound counts from there. Async-signal-safe (sem_post).
void armCrashWatchdog();
// Gives a step that legitimately takes time (waiting for an outside tool) a fresh
// period, when the watchdog is running.
void extendCrashWatchdog();
// For a failure that cannot go on where it is (inside a signal handler that must not
// return, a state call stuck where no hook runs): wakes the watchdog to finish the
// path's end at once, with `why` as the line that says so, and never returns.
// Async-signal-safe.
[[noreturn]] void handOverFailure(char const* why);
// Blocks every signal of the calling thread and sleeps for good: a thread that must not
// go on (a second failing thread, the path after the watchdog took over).
[[noreturn]] void parkThisThread();
// True on the watchdog's own thread.
bool onWatchdogThread();
// On the watchdog's thread: while `where` is set, a fault there (SIGSEGV, SIGBUS) jumps
// back to it (sigsetjmp) instead of running the failure path; null ends that.
void setWatchdogFaultReturn(sigjmp_buf* where);

// Called at the failure's first logged line with where the failure began (the macro
// below names the caller's place); a second call on the same thread changes nothing.
// The first thread to call it owns the failure path: any other thread that calls it
// later is parked for good there, so exactly one path runs and the process ends when
// it ends. From then on:
// - a write to a standard output whose reader has gone (`| true`, `| head`) fails instead
//   of ending the process with SIGPIPE. The signal is caught by a handler that does
//   nothing rather than ignored, so every program started from here on (by the scripts'
//   state call or the reporter launch) gets its default action back at exec;
// - a quit signal (SIGINT, SIGTERM) no longer ends the process, by its countdown or
//   otherwise, nor does any other signal that would end it by default (SIGHUP, SIGQUIT,
//   SIGALRM, ..., holdEndingSignals in failure_signals.h): the watchdog bounds the path
//   instead; abort() hands the path over to the watchdog;
// - writes to standard output wait for its reader only within a short bound
//   (failure_output.h);
// - the watchdog counts, and the scripts' state call is bounded (failure_state_call.h).
void beginFailureAt(char const* file, int line);
#define beginFailure() beginFailureAt(__FILE__, __LINE__)
// True once beginFailure has run.
bool failureHasBegun();

// Installs `handler` for SIGSEGV on an alternate signal stack. The handler stays in
// place and is not blocked while it runs, so a fault inside the failure path enters it
// again and ends in the failure path's rule for a second entry.
void installSegvHandler(void (*handler)(int));

// Called first by the SIGSEGV handler: ends the process with status 255 at once when
// the faults nest deeper than the failure path's second entry (a fault while that
// second entry itself runs), since nothing can be relied on any more. A fault on the
// watchdog's thread goes back to the watchdog, which goes on without what faulted.
void enterSegvHandler();
