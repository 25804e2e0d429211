// Loaded into the game (LD_PRELOAD) by end-to-end tests, close_range fails as on a kernel
// without it (before Linux 5.9, or 5.11 for CLOSE_RANGE_CLOEXEC): the game's fallback then
// does the work.
#define _GNU_SOURCE
#include <errno.h>

int close_range(unsigned int first, unsigned int last, int flags) {
  (void)first;
  (void)last;
  (void)flags;
  errno = ENOSYS;
  return -1;
}
