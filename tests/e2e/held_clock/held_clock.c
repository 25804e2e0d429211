// Loaded first (LD_PRELOAD) into the game, this takes the place of C++'s steady clock, the
// clock of the framework's GetTime and GetTimeMicro and so of the timing bar: it stands
// still from its first reading on and moves only when the running script moves it through
// the FFI (ffi.C.held_clock_advance). Every reading is then fixed by the script, not by
// how fast the machine runs. Other clocks (SDL's, C's clock_gettime) run as ever.
#include <stdatomic.h>
#include <stdint.h>
#include <time.h>

static atomic_llong held_ns = -1;  // the clock's reading in nanoseconds, -1 before the first

// std::chrono::_V2::steady_clock::now(): its time_point is one 64-bit count of
// nanoseconds, returned in a register as a plain integer is.
int64_t _ZNSt6chrono3_V212steady_clock3nowEv(void) {
  long long now = atomic_load(&held_ns);
  if (now >= 0) return now;
  struct timespec real;
  clock_gettime(CLOCK_MONOTONIC, &real);
  long long first = (long long)real.tv_sec * 1000000000LL + real.tv_nsec;
  long long unset = -1;
  atomic_compare_exchange_strong(&held_ns, &unset, first);
  return atomic_load(&held_ns);
}

// Moves the clock on by `microseconds`.
void held_clock_advance(long long microseconds) {
  _ZNSt6chrono3_V212steady_clock3nowEv();
  atomic_fetch_add(&held_ns, microseconds * 1000LL);
}
