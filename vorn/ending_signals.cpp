// Ends by a signal's default action that keep the lines stdio holds for standard output.
#include "vorn/ending_signals.h"

#include <signal.h>
#include <unistd.h>

#include "vorn/stdout_drain.h"

namespace {

// Signals that end the process by default, sent from outside (a closed terminal, Ctrl-\,
// a limit, kill) or by a write to a pipe whose reader has gone. The quit signals have
// handlers of their own; a fault's signals and SIGABRT are left to whoever handles them.
int const kEndingSignals[] = {SIGHUP,  SIGQUIT,   SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,  SIGVTALRM,
                              SIGPROF, SIGIO,     SIGXCPU, SIGXFSZ, SIGPWR,  SIGSTKFLT};

bool isAtDefault(int number) {
  struct sigaction current = {};
  return sigaction(number, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
         current.sa_handler == SIG_DFL;
}

void takeOver(int number) {
  if (!isAtDefault(number)) return;
  struct sigaction action = {};
  action.sa_handler = vorn_detail::endByDefaultAction;
  sigfillset(&action.sa_mask);  // nothing else runs meanwhile: the bytes go out once
  sigaction(number, &action, nullptr);
}

}  // namespace

namespace vorn_detail {

void installEndingSignals() {
  for (int number : kEndingSignals) takeOver(number);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) takeOver(number);
}

void endByDefaultAction(int number) {
  DrainStandardOutput();
  signal(number, SIG_DFL);
  raise(number);  // held while the handler runs: it ends the process once let through
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  _exit(128 + number);  // not reached: the signal's default action ends the process
}

}  // namespace vorn_detail
