// Signal handlers and thread timers for the failure path: the small pieces that the
// watchdog, the bounded standard output and the state call's bound all build on.
#pragma once

#include <time.h>

// Installs `handler` for the signal `number` with the sigaction `flags`, running on the
// alternate signal stack as every handler of the failure path does. Without SA_RESTART
// in `flags`, a read or a wait the signal lands in returns EINTR instead of going on.
void setFailureHandler(int number, void (*handler)(int), int flags);

// Makes `timer` send the signal `number` to the calling thread alone, first after `first`
// and then every `repeat` until it is deleted. A signal for the process could go to a
// thread of the OpenGL driver or of the sound library and leave this thread's wait alone.
// System calls only (glibc allocates nothing for such a timer), so safe inside a signal
// handler. False when no timer can be made.
bool startThreadTimer(int number, timespec first, timespec repeat, timer_t* timer);
