// The engine's own print, math.random and math.randomseed for scripts.
#pragma once

extern "C" {
#include <lua.h>
}

// Replaces the global print, then math.random and math.randomseed.
void installLuaReplacements(lua_State* L);
