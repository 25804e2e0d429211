// The engine's own print, math.random, math.randomseed and os.execute for scripts.
#pragma once

extern "C" {
#include <lua.h>
}

// print: logs its arguments, each through the global tostring, joined by tabs.
int print_replacement(lua_State* L);
// math.random: draws from the engine-wide generator, with the argument rules of Lua 5.1.
int random_replacement(lua_State* L);
// math.randomseed: reseeds the engine-wide generator.
int randomseed_replacement(lua_State* L);
// os.execute: runs a command through the shell with the library's results (the wait
// status; without a command, whether a shell exists), leaving the quit signals' handling
// in place while it waits.
int execute_replacement(lua_State* L);
// os.exit: the library's own (kept where scripts cannot reach it), except inside the failure's state call:
// there the process is already ending through the failure path, so the call fails as
// the state call's own failure and the path goes on to its dump and reporter.
int exit_replacement(lua_State* L);

// Replaces the global print, then math.random, math.randomseed, os.execute and os.exit.
void installLuaReplacements(lua_State* L);
