// Guards that make the failure path end the process with status 255 whatever state the
// process is in: a watchdog against a step that stalls (a lock held by the code that
// faulted, a hung child start), an alternate stack for the segmentation-fault handler
// (a stack overflow leaves none), a bound on nested faults, and no death by a closed
// standard output.
#pragma once

// Seconds the failure path may take before the watchdog ends the process.
constexpr unsigned kCrashWatchdogSeconds = 10;

// Starts (or restarts) the watchdog: when it fires, the process exits with status 255
// at once, without running anything else.
void armCrashWatchdog();
// Gives a step that legitimately takes time (waiting for an outside tool) a fresh
// period, when the watchdog is running.
void extendCrashWatchdog();

// Lets writes to a standard output whose reader has gone (`| true`, `| head`) fail
// instead of ending the process with SIGPIPE, so the failure path goes on to the
// reporter and its exit status. Programs the path starts get the default action back.
void ignoreBrokenPipe();

// Installs `handler` for SIGSEGV on an alternate signal stack. The handler stays in
// place and is not blocked while it runs, so a fault inside the failure path enters it
// again and ends in the failure path's rule for a second entry.
void installSegvHandler(void (*handler)(int));

// Called first by the SIGSEGV handler: ends the process with status 255 at once when
// the faults nest deeper than the failure path's second entry (a fault while that
// second entry itself runs), since nothing can be relied on any more.
void enterSegvHandler();
