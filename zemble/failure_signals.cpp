// Signal handlers and thread timers for the failure path.
#include "zemble/failure_signals.h"

#include <signal.h>
#include <unistd.h>

void setFailureHandler(int number, void (*handler)(int), int flags) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = SA_ONSTACK | flags;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
}

bool startThreadTimer(int number, timespec first, timespec repeat, timer_t* timer) {
  sigevent event = {};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = number;
  event._sigev_un._tid = gettid();  // glibc names no field for it
  if (timer_create(CLOCK_MONOTONIC, &event, timer) != 0) return false;
  itimerspec const when = {repeat, first};
  timer_settime(*timer, 0, &when, nullptr);
  return true;
}
