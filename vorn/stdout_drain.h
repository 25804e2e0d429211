// What stdio holds for standard output, written out for an end that skips stdio's own
// flush: a signal's default action, an _exit.
#pragma once

#include <cstddef>

// Milliseconds that the write-out waits, in all, for a reader of standard output that
// takes nothing (a stopped pipe reader, a terminal held by flow control).
constexpr long kDrainWaitMs = 2000;

typedef void (*OutputWriter)(char const* data, size_t size);

// Hands the bytes that stdio holds for standard output and has not written yet to
// `write`; with none given, writes them to descriptor 1 itself, waiting for room no
// longer than kDrainWaitMs. A reader that has gone ends the write with no SIGPIPE.
// System calls only, with no lock of stdio and nothing allocated: safe in a signal
// handler, whatever the interrupted code was doing (stdio's buffer included). stdio's
// buffer is left as it is.
void DrainStandardOutput(OutputWriter write = nullptr);
