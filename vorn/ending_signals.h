// Signals that end the process by their default action: what stdio holds for standard
// output goes out first.
#pragma once

namespace vorn_detail {
// Takes over every signal that ends the process by default and is still at its default
// action (not ignored, no handler of its own yet), other than the quit signals
// (quit_signals.h) and those a fault or abort() raises: on arrival it ends the process as
// before, by that signal, once stdio's buffer of standard output is written out. A
// handler installed later (the engine's, a script's, a profiler's) replaces this one.
void installEndingSignals();
// Writes out stdio's buffer of standard output (DrainStandardOutput), then ends the
// process by `number` at its default action. For a handler of `number` that ends the
// process; system calls only.
[[noreturn]] void endByDefaultAction(int number);
}  // namespace vorn_detail
