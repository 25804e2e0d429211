// SIGINT and SIGTERM, for the system's event loop; not for the engine.
#pragma once

namespace vorn_detail {
// Takes over SIGINT and SIGTERM (those not ignored at start): the first one asks for an
// orderly quit, which the event loop answers by closing the window. A second one, or the
// first when the loop has not answered it within a few seconds (a script caught in an
// endless loop), ends the process at once with the signal's default action, once what
// stdio holds for standard output is written out (DrainStandardOutput).
void installQuitSignals();
// From now on a quit signal ends nothing: the countdown of one already received is
// disarmed, and later ones (a second one included) are caught and dropped. Only
// async-signal-safe calls.
void holdQuitSignals();
// True once for each quit asked for by a signal; answering it stops the countdown.
bool takeQuitSignal();
}  // namespace vorn_detail
