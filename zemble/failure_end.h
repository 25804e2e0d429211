// The failure path's end for when the path cannot finish it: the commands of the scripts'
// state call killed, the crash dump written and the reporter started, what stdio holds
// for standard output written out, exit status 255. It needs nothing of the code the
// failure interrupted: system calls only, on memory set aside ahead or already held (the
// debug record), no lock, no allocation, no fork (whose atfork handlers take malloc's
// locks). The watchdog runs it (crash_guard.h); the ordinary path marks the steps it has
// done, so the end does only the rest.
#pragma once

// Where the failure is: the file and line that the reporter is given. The failure's first
// line notes where it began, HandleFailure the check that ends it. `file` must live on
// (the checks give a string literal).
void noteFailurePlace(char const* file, int line);

// Around each step of the ordinary path that the end would otherwise do (the dump, the
// reporter's start): true when the path may go on with it; once the end has taken over,
// the calling thread is parked instead and never returns.
void beginPathStep();
void endPathStep();
// The ordinary path has settled the dump (written to `path`, or null: failed, or not
// wanted with the flag off) or the reporter (started, or not to be started): the end
// leaves it alone, and starts the reporter for the path's dump when the path did not.
void markDumpSettled(char const* path);
void markReporterSettled();

// Once the end has taken over, parks any thread but the end's own: a program started
// from here on (by the scripts' state call) would outlive the end's kill.
void parkUnlessTheEndsThread();

// The end: takes over from the path (which is parked at its next step), finishes what it
// has not done, with `why` as the line that says why the path was cut short, in the dump
// and on standard output, and ends the process with status 255.
[[noreturn]] void finishFailureEnd(char const* why);
