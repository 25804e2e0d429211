// Quit signals: an orderly quit first, the signal's own default action when that stalls.
#include "vorn/quit_signals.h"

#include <signal.h>
#include <time.h>

#include <csignal>

#include "vorn/ending_signals.h"

namespace {

// How long the event loop has to answer a quit signal before the signal ends the process.
constexpr time_t kAnswerSeconds = 5;

struct QuitSignal {
  int number;
  bool handled;    // taken over at start (it was not ignored)
  bool has_timer;  // `resend` exists
  timer_t resend;  // sends the signal again, at its default action, when the quit goes unanswered
};

QuitSignal quit_signals[] = {{SIGINT, false, false, {}}, {SIGTERM, false, false, {}}};

volatile sig_atomic_t quit_asked = 0;

// With `hold_quits`, both quit signals wait while the handler runs.
void setAction(int number, void (*handler)(int), bool hold_quits = false) {
  struct sigaction action = {};
  action.sa_handler = handler;
  // A quit is answered by the event loop, not by breaking whatever the program waits in:
  // a script reading a pipe or a FIFO goes on reading and sees its data.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  if (hold_quits)
    for (QuitSignal const& signal : quit_signals) sigaddset(&action.sa_mask, signal.number);
  sigaction(number, &action, nullptr);
}

void armResend(QuitSignal const& signal, time_t seconds) {
  if (!signal.has_timer) return;
  struct itimerspec when = {};
  when.it_value.tv_sec = seconds;  // 0 disarms
  timer_settime(signal.resend, 0, &when, nullptr);
}

// Only async-signal-safe calls: sigaction and timer_settime.
void onQuitSignal(int number) {
  for (QuitSignal const& signal : quit_signals)
    // The forced end: the signal's default action, once what stdio holds for standard
    // output is out. The other quit signal waits meanwhile, so the bytes go out once.
    if (signal.handled) setAction(signal.number, vorn_detail::endByDefaultAction, true);
  for (QuitSignal const& signal : quit_signals)
    if (signal.number == number) armResend(signal, kAnswerSeconds);
  quit_asked = 1;
}

// A held quit signal is caught rather than ignored: a program started from here on gets
// the default action back at exec, as it would from a shell.
void onHeldQuitSignal(int) {}

bool isIgnored(int number) {
  struct sigaction current = {};
  sigaction(number, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

}  // namespace

namespace vorn_detail {

void installQuitSignals() {
  for (QuitSignal& signal : quit_signals) {
    if (signal.handled || isIgnored(signal.number)) continue;
    struct sigevent resend = {};
    resend.sigev_notify = SIGEV_SIGNAL;
    resend.sigev_signo = signal.number;
    // Without a timer the first signal still asks to quit and a second one still ends it.
    signal.has_timer = timer_create(CLOCK_MONOTONIC, &resend, &signal.resend) == 0;
    signal.handled = true;
    setAction(signal.number, onQuitSignal);
  }
}

void holdQuitSignals() {
  // The handlers first: a signal that lands in between has its countdown disarmed below.
  for (QuitSignal const& signal : quit_signals)
    if (signal.handled) setAction(signal.number, onHeldQuitSignal);
  for (QuitSignal const& signal : quit_signals) armResend(signal, 0);
}

bool takeQuitSignal() {
  if (!quit_asked) return false;
  quit_asked = 0;
  for (QuitSignal const& signal : quit_signals) armResend(signal, 0);
  return true;
}

}  // namespace vorn_detail
