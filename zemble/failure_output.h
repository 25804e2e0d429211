// Standard output once a failure has begun: no write may hold the failure path for long,
// whatever standard output's reader does (stops reading, a terminal held by flow
// control). What cannot be written within the bound is left out of standard output;
// the debug record, and so the crash dump, still holds every line.
#pragma once

#include <cstddef>

// Milliseconds that the failure path may wait for standard output's reader, in all.
constexpr long kFailureOutputWaitMs = 2000;

// From now on standard output is written through `writeBoundedOutput` when it could
// block: a pipe, a FIFO, a terminal or a socket. Files and devices that take every write
// keep their ordinary buffered output. A terminal that cannot be reopened non-blocking
// is written in blocking writes that a timer of the writing thread ends with its own
// signal (writeTimerSignal, caught by a handler that does nothing). Safe inside a signal
// handler; a second call does nothing.
void boundStandardOutput();
// True once standard output goes through the bounded writer.
bool standardOutputIsBounded();
// Writes the bytes to standard output after whatever stdio still holds for it, waiting
// for room no longer than what is left of the bound.
void writeBoundedOutput(char const* data, size_t size);
// fflush(stdout), within the bound once standard output is bounded: what does not go
// out in time is dropped.
void flushStandardOutput();
// Writes the bytes straight to standard output, bounded once it is, past stdio: for the
// failure's end, after salvageStandardOutput. Takes no lock.
void writeStandardOutputRaw(char const* data, size_t size);
// For an exit that skips stdio (the watchdog's _exit): writes what stdio still holds for
// standard output straight to it, as a bounded one within what is left of its bound.
// Takes no lock, so safe inside a signal handler whatever the interrupted code was doing.
void salvageStandardOutput();
