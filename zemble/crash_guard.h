// Guards that make the failure path end the process with status 255 whatever state the
// process is in: a watchdog against a step that stalls (a lock held by the code that
// faulted, a hung child start), an alternate stack for the segmentation-fault handler
// (a stack overflow leaves none), a bound on nested faults, and nothing from outside
// (standard output's reader, a quit signal) that stops the path or ends it early.
#pragma once

// Seconds the failure path may take before the watchdog ends the process.
constexpr unsigned kCrashWatchdogSeconds = 10;

// Starts the watchdog unless it is running: when it fires, the process exits with
// status 255 at once, running nothing but a write of what stdio still holds for standard
// output. The failure's first line starts it, so its period bounds the whole path from
// there. It is a timer of the path's own aimed at this thread (watchdogSignal), which
// alarm(), setitimer(ITIMER_REAL) and a handler of SIGALRM leave alone.
void armCrashWatchdog();
// Gives a step that legitimately takes time (waiting for an outside tool) a fresh
// period, when the watchdog is running.
void extendCrashWatchdog();

// Called at the failure's first logged line; a second call changes nothing. From then on:
// - a write to a standard output whose reader has gone (`| true`, `| head`) fails instead
//   of ending the process with SIGPIPE. The signal is caught by a handler that does
//   nothing rather than ignored, so every program started from here on (by the scripts'
//   state call or the reporter launch) gets its default action back at exec;
// - a quit signal (SIGINT, SIGTERM) no longer ends the process, by its countdown or
//   otherwise, nor does any other signal that would end it by default (SIGHUP, SIGQUIT,
//   SIGALRM, ..., holdEndingSignals in failure_signals.h): the watchdog bounds the path
//   instead;
// - writes to standard output wait for its reader only within a short bound
//   (failure_output.h);
// - the watchdog runs, and the scripts' state call is bounded (failure_state_call.h).
void beginFailure();
// True once beginFailure has run.
bool failureHasBegun();

// Installs `handler` for SIGSEGV on an alternate signal stack. The handler stays in
// place and is not blocked while it runs, so a fault inside the failure path enters it
// again and ends in the failure path's rule for a second entry.
void installSegvHandler(void (*handler)(int));

// Called first by the SIGSEGV handler: ends the process with status 255 at once when
// the faults nest deeper than the failure path's second entry (a fault while that
// second entry itself runs), since nothing can be relied on any more.
void enterSegvHandler();
