// The watchdog's count, a hook and the commands' end: the bound on the failure's state call.
#include "zemble/failure_state_call.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

extern "C" {
#include <luajit.h>
}

#include "zemble/child_processes.h"
#include "zemble/failure_signals.h"

namespace {

// The signal that interrupts the calling thread's waits (a real-time one of the path's
// own) is caught, not ignored, so a command started from the call gets its default
// action back at exec.
int interruptSignal() { return stateCallTimerSignal(); }

// How many steps of the watchdog, after the one that set the hook, the hook has to take
// over in; after them the watchdog goes on itself.
constexpr int kHookSteps = 5;

lua_State* volatile bounded_state = nullptr;
StateCallOverrun on_overrun = nullptr;
volatile sig_atomic_t overrun = 0;
volatile sig_atomic_t given_up = 0;  // the path has gone on without the call
std::atomic<long> counted_ms{0};
int steps_past = 0;
pid_t calling_thread = 0;
ChildProcessList children_before;  // the children that the call did not start
volatile sig_atomic_t call_began = 0;
ChildProcessScratch watchdog_scratch;  // the watchdog's own: the path's thread may be listing too

void overrunHook(lua_State* running, lua_Debug*) {
  if (!bounded_state) {  // set just as the call returned
    lua_sethook(running, nullptr, 0, 0);
    return;
  }
  giveUpOnStateCall(running);
}

// Does nothing: a wait it lands in returns EINTR, and the engine's own waits then give up
// (stateCallHasOverrun). Sent from outside it is dropped all the same.
void onInterrupt(int, siginfo_t*, void*) {}

}  // namespace

void beginBoundedStateCall(lua_State* state, StateCallOverrun overrun_action) {
  luaJIT_setmode(state, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
  luaJIT_setmode(state, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
  on_overrun = overrun_action;
  overrun = 0;
  given_up = 0;
  steps_past = 0;
  counted_ms.store(0);
  listChildProcesses(children_before);
  call_began = 1;
  calling_thread = gettid();
  setFailureInfoHandler(interruptSignal(), onInterrupt, 0);  // a wait it lands in gives EINTR
  bounded_state = state;
}

void endBoundedStateCall() {
  lua_State* const state = bounded_state;
  bounded_state = nullptr;
  if (state) lua_sethook(state, nullptr, 0, 0);
}

bool stateCallIsBounded() { return bounded_state != nullptr; }

void killStateCallCommands() {
  if (call_began) killChildProcessesSince(children_before);
}

void killStateCallCommandsAtTheEnd() {
  if (call_began) killChildProcessesSince(children_before, watchdog_scratch);
}

// Every step past the bound does it all again: a command started meanwhile is killed
// too, and a wait entered just after one step is interrupted by the next.
bool stateCallBoundStep(long step_ms) {
  lua_State* const state = bounded_state;
  if (!state || given_up) return false;
  if (counted_ms.fetch_add(step_ms) + step_ms < static_cast<long>(kFailureStateCallSeconds) * 1000) return false;
  // The hook first: a wait that ends once its command is killed goes back to the
  // scripts, whose next instruction must find it there.
  overrun = 1;
  lua_sethook(state, overrunHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
  killChildProcessesSince(children_before, watchdog_scratch);
  tgkill(getpid(), calling_thread, interruptSignal());
  return ++steps_past > kHookSteps;
}

bool stateCallHasOverrun() { return overrun; }

void giveUpOnStateCall(lua_State* running) {
  given_up = 1;
  endBoundedStateCall();
  killStateCallCommands();  // those started since the watchdog's last step
  on_overrun(running);
  _exit(255);  // the overrun action ends the process: never reached
}
