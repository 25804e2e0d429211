// A timer, a hook and the commands' end: the bound on the failure's state call.
#include "zemble/failure_state_call.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

extern "C" {
#include <luajit.h>
}

#include "zemble/child_processes.h"
#include "zemble/failure_signals.h"

namespace {

// The timer's signal (a real-time one of the path's own) is caught, not ignored, so a
// command started from the call gets its default action back at exec.
int timerSignal() { return stateCallTimerSignal(); }

// Firings after the one that set the hook in which the hook may take over; after them the
// timer's handler does. Counted in firings, not in time: each is a return of this thread
// to the interrupted code, where an interpreted instruction would have run the hook.
constexpr int kHookFirings = 5;

lua_State* volatile bounded_state = nullptr;
StateCallOverrun on_overrun = nullptr;
volatile sig_atomic_t overrun = 0;
volatile sig_atomic_t firings = 0;
volatile sig_atomic_t given_up = 0;  // the path has gone on without the call
bool has_timer = false;
timer_t timer;
ChildProcessList children_before;  // the children that the call did not start
volatile sig_atomic_t call_began = 0;

void overrunHook(lua_State* running, lua_Debug*) { giveUpOnStateCall(running); }

// Only system calls and lua_sethook, which Lua allows inside a signal handler (LuaJIT's
// own interpreter stops a script on Ctrl-C this way). Every firing does it all again: a
// command started meanwhile is killed too, and a wait entered just after one firing is
// interrupted by the next.
//
// A C function that never returns (a pattern match that backtracks for ever, a wait that
// restarts after EINTR) or a finalizer (the collector runs no hook) never reaches the
// hook: then the handler itself goes on with the failure path, as the SIGSEGV handler
// does, and leaves the call behind. The path touches no Lua state after that, and the
// stuck call holds no lock of the C library that the path needs: LuaJIT allocates from
// an allocator of its own, not from malloc.
void onTimer(int) {
  if (given_up) return;
  overrun = 1;
  killChildProcessesSince(children_before);
  if (lua_State* state = bounded_state) lua_sethook(state, overrunHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
  firings = firings + 1;
  if (firings > kHookFirings) giveUpOnStateCall(nullptr);
}

// After timer_delete no firing is left to come: a signal it had sent to this thread was
// handled on the way back from the call.
void stopTimer() {
  if (has_timer) timer_delete(timer);
  has_timer = false;
}

}  // namespace

void beginBoundedStateCall(lua_State* state, StateCallOverrun overrun_action) {
  luaJIT_setmode(state, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
  luaJIT_setmode(state, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
  on_overrun = overrun_action;
  overrun = 0;
  firings = 0;
  given_up = 0;
  listChildProcesses(children_before);
  call_began = 1;
  setFailureHandler(timerSignal(), onTimer, 0);  // a wait the timer lands in gives EINTR
  bounded_state = state;
  has_timer = startThreadTimer(timerSignal(), {kFailureStateCallSeconds, 0}, {0, 100 * 1000 * 1000}, &timer);
}

void endBoundedStateCall() {
  stopTimer();
  if (lua_State* state = bounded_state) lua_sethook(state, nullptr, 0, 0);
  bounded_state = nullptr;
}

bool stateCallIsBounded() { return bounded_state != nullptr; }

void killStateCallCommands() {
  if (call_began) killChildProcessesSince(children_before);
}

bool stateCallHasOverrun() { return overrun; }

void giveUpOnStateCall(lua_State* running) {
  given_up = 1;
  endBoundedStateCall();
  // Inside the timer's handler its signal is held until the handler returns, which it
  // never does: let it through again, or the reporter would start with it blocked. No
  // firing is left to come.
  sigset_t timer_signal;
  sigemptyset(&timer_signal);
  sigaddset(&timer_signal, timerSignal());
  pthread_sigmask(SIG_UNBLOCK, &timer_signal, nullptr);
  killStateCallCommands();  // those started since the timer's last firing
  on_overrun(running);
  _exit(255);  // the overrun action ends the process: never reached
}
