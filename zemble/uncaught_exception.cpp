// The terminate handler: an uncaught exception's way into the failure path.
#include "zemble/uncaught_exception.h"

#include <cxxabi.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>

#include "zemble/crash_guard.h"
#include "zemble/debug.h"
#include "zemble/failure_signals.h"

namespace {

// Signal by which another thread hands its uncaught exception to the main thread.
int forwardSignal() { return uncaughtExceptionSignal(); }

// What the failure path logs: filled before the path starts, in room that needs no
// allocation (the exception may be std::bad_alloc).
char exception_text[1024];

// The type and the what() text of the exception being handled, if there is one.
void describeCurrentException() {
  std::type_info const* type = abi::__cxa_current_exception_type();
  if (!type) {
    std::snprintf(exception_text, sizeof exception_text, "std::terminate was called without an exception");
    return;
  }
  char const* what = nullptr;
  try {
    std::rethrow_exception(std::current_exception());
  } catch (std::exception const& e) {
    what = e.what();
  } catch (...) {
  }
  int status = 0;
  char* readable = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);  // null when memory is short
  std::snprintf(exception_text, sizeof exception_text, "uncaught exception of type %s%s%s", readable ? readable : type->name(),
                what ? ": " : "", what ? what : "");
  std::free(readable);
}

[[noreturn]] void failWithTheException() {
  // A step of the path that throws in turn cannot go back to std::terminate, which would
  // abort: the process ends as the path would have ended it.
  try {
    CHECK(0, "%s", exception_text);
  } catch (...) {
  }
  _exit(255);
}

// Only another thread of this process hands an exception over: the signal sent from
// outside is dropped (there is no exception to report).
void onForwardedException(int, siginfo_t* info, void*) {
  if (sentByThisProcess(info)) failWithTheException();
}

[[noreturn]] void onTerminate() {
  describeCurrentException();
  if (gettid() == getpid()) failWithTheException();  // the main thread's id is the process's
  // Another thread: it stops here with every signal held, so none meant for the process
  // lands on it, while the main thread runs the path. When a failure is already being
  // handled there, that path's own bounds end the process.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, nullptr);
  if (!failureHasBegun()) tgkill(getpid(), getpid(), forwardSignal());
  parkThisThread();
}

}  // namespace

void installTerminateHandler() {
  setFailureInfoHandler(forwardSignal(), onForwardedException, SA_NODEFER | SA_RESTART);
  std::set_terminate(onTerminate);
}
