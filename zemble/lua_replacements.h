// The engine's own print, math.random and math.randomseed for scripts.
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

// Replaces the global print, then math.random and math.randomseed.
void installLuaReplacements(lua_State* L);
