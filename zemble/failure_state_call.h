// The bound on the scripts' state call made while a failure is handled: whatever the
// call does (a loop, a wait for a command, a read from a pipe that never ends), the
// failure path goes on within kFailureStateCallSeconds, well inside its watchdog's period.
#pragma once

extern "C" {
#include <lua.h>
}

// Seconds the state call may take while a failure is handled.
constexpr unsigned kFailureStateCallSeconds = 3;

// What runs once the state call has overrun, with the Lua thread that was running, or
// null when the call was stuck where no hook runs (a C function, a finalizer): then no
// Lua state may be touched any more. It ends the process and does not return.
typedef void (*StateCallOverrun)(lua_State* running);

// Starts the bound for a state call about to run in `state`:
// - the JIT compiler is turned off and its compiled code flushed, since compiled code
//   never runs a hook; what the call runs is interpreted (the process is ending anyway);
// - after kFailureStateCallSeconds a timer aimed at this thread fires, and again every
//   100 ms: it kills every command started since this call (with whatever those started),
//   so a wait for one ends, interrupts any other wait (a read of a FIFO gives EINTR), and
//   sets a hook that runs `overrun` at the scripts' next instruction;
// - when five more firings pass without the hook running (the call is stuck in a C
//   function or a finalizer), the timer's handler runs `overrun` itself, with null.
void beginBoundedStateCall(lua_State* state, StateCallOverrun overrun);
// The state call returned: the timer and the hook are gone. The commands it started are
// still known: the failure path kills them (killStateCallCommands).
void endBoundedStateCall();

// True while a bounded state call runs: the process is ending through the failure path.
bool stateCallIsBounded();

// Kills every command that the failure's state call started, with whatever those
// started, once such a call has begun; what the scripts detached (`&`, `setsid -f`) is
// no longer a descendant and stays. Safe inside a signal handler.
void killStateCallCommands();

// True once the running state call has overrun its bound: a wait of the engine's own
// that the timer interrupted gives up then, through giveUpOnStateCall.
bool stateCallHasOverrun();
// Stops the timer, kills what the call started and runs `overrun` with `running`. Never
// returns; safe inside the timer's handler.
[[noreturn]] void giveUpOnStateCall(lua_State* running);
