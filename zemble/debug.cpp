// The failure path.
#include "zemble/debug.h"

#include <cstdio>
#include <cstdlib>

namespace {
bool crashing = false;
}

void PrintDebugStack() { LOGF("End of stack\n"); }

void disableStackTrace() {}

void seriouslyCrash() { std::exit(-1); }

void HandleFailure(char const* file, int line) {
  if (crashing) {
    LOGF("Error in crash handling somewhere, terminating extremely abruptly");
    seriouslyCrash();
  }
  crashing = true;
  PrintDebugStack();
  seriouslyCrash();
}
