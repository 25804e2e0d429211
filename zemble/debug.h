// The engine check and the one failure path every failure ends in.
#pragma once

#include "vorn/log.h"

// Logs the failed condition and an optional message, then runs the failure path.
// The message's arguments are evaluated only after the first line was logged.
#define CHECK(condition, ...)                                              \
  do {                                                                     \
    if (!(condition)) {                                                    \
      LOGF("Error at %s:%d - %s\n", __FILE__, __LINE__, #condition);       \
      LOGF(__VA_ARGS__);                                                   \
      HandleFailure(__FILE__, __LINE__);                                   \
      __AssertionFailure(__FILE__, __LINE__, #condition);                  \
    }                                                                      \
  } while (0)

[[noreturn]] void HandleFailure(char const* file, int line);
void PrintDebugStack();
void disableStackTrace();
[[noreturn]] void seriouslyCrash();
