// The engine check, the one failure path every failure ends in, and the debug stack.
#pragma once

#include <string>

#include "vorn/log.h"
#include "zemble/crash_guard.h"

// Logs the failed condition and an optional message, then runs the failure path.
// The message's arguments are evaluated only after the first line was logged. From the
// first line on, nothing outside the process stops or shortens the path (see crash_guard.h).
#define CHECK(condition, ...)                                              \
  do {                                                                     \
    if (!(condition)) {                                                    \
      beginFailure();                                                      \
      LOGF("Error at %s:%d - %s\n", __FILE__, __LINE__, #condition);       \
      LOGF(__VA_ARGS__);                                                   \
      HandleFailure(__FILE__, __LINE__);                                   \
      __AssertionFailure(__FILE__, __LINE__, #condition);                  \
    }                                                                      \
  } while (0)

// Logs the debug stack and the native trace, writes the crash dump and starts the
// reporter, then exits with status 255. A second entry exits at once.
[[noreturn]] void HandleFailure(char const* file, int line);
// The debug stack, newest entry first, then (unless disabled) the native stack trace.
void PrintDebugStack();
// Turns the native stack trace off for good (after a segmentation fault).
void disableStackTrace();
// exit(-1): status 255, with atexit functions and static destructors.
[[noreturn]] void seriouslyCrash();

// An entry of the debug stack: joins it when constructed, leaves it when destroyed.
// Entries must be destroyed in reverse order of construction (scoped objects).
class StackPrinter {
 public:
  StackPrinter();
  StackPrinter(StackPrinter const&) = delete;
  StackPrinter& operator=(StackPrinter const&) = delete;
  virtual void Print() const = 0;
  virtual ~StackPrinter();
};

// A debug-stack entry that prints a fixed text.
class StackString : public StackPrinter {
 public:
  explicit StackString(std::string const& text);
  void Print() const override;

 private:
  std::string text_;
};

// Crash functions: CrashHandler calls them newest first. Nothing calls CrashHandler
// from the failure path.
void registerCrashFunction(void (*fct)());
void unregisterCrashFunction(void (*fct)());
void CrashHandler(char const* file, int line);
