// The bound on the scripts' state call made while a failure is handled: whatever the
// call does (a loop, a wait for a command, a read from a pipe that never ends), the
// failure path goes on within kFailureStateCallSeconds, well inside its watchdog's period.
#pragma once

extern "C" {
#include <lua.h>
}

// Seconds the state call may take while a failure is handled.
constexpr unsigned kFailureStateCallSeconds = 3;

// What runs once the state call has overrun, with the Lua thread that was running (the
// hook's, or the one a wait of the engine's gave up in). A call stuck where no hook runs
// never gets here: the watchdog finishes the path itself. It ends the process and does
// not return.
typedef void (*StateCallOverrun)(lua_State* running);

// Starts the bound for a state call about to run in `state`:
// - the JIT compiler is turned off and its compiled code flushed, since compiled code
//   never runs a hook; what the call runs is interpreted (the process is ending anyway);
// - the watchdog thread (crash_guard.h) counts the call's time in its steps. After
//   kFailureStateCallSeconds, and at each step after that, it kills every command started
//   since this call (with whatever those started), so a wait for one ends, interrupts
//   any other wait of the calling thread by a signal (a read of a FIFO gives EINTR), and
//   sets a hook that runs `overrun` at the scripts' next instruction. None of this needs
//   a timer, a signal that the scripts can block, or a queued signal: only the
//   interruption does, and without it the rest still holds;
// - when five more steps pass without the hook running (the call is stuck in a C
//   function, a finalizer or compiled code that the scripts turned the JIT back on for),
//   the watchdog finishes the failure's end itself (failure_end.h).
void beginBoundedStateCall(lua_State* state, StateCallOverrun overrun);
// The state call returned: the bound and the hook are gone. The commands it started are
// still known: the failure path kills them (killStateCallCommands).
void endBoundedStateCall();

// True while a bounded state call runs: the process is ending through the failure path.
bool stateCallIsBounded();

// Kills every command that the failure's state call started, with whatever those
// started, once such a call has begun; what the scripts detached (`&`, `setsid -f`) is
// no longer a descendant and stays. Safe inside a signal handler. The second form is the
// failure's end's, on the watchdog's thread, with room of its own.
void killStateCallCommands();
void killStateCallCommandsAtTheEnd();

// One step of the watchdog, `step_ms` long as it counts: runs the bound of a state call
// under way. True when the call is stuck where no hook runs, so the watchdog must finish
// the failure's end.
bool stateCallBoundStep(long step_ms);

// True once the running state call has overrun its bound: a wait of the engine's own
// that the timer interrupted gives up then, through giveUpOnStateCall.
bool stateCallHasOverrun();
// Ends the bound, kills what the call started and runs `overrun` with `running`. Never
// returns.
[[noreturn]] void giveUpOnStateCall(lua_State* running);
