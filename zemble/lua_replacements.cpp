// The engine's own print, math.random and math.randomseed.
#include "zemble/lua_replacements.h"

void installLuaReplacements(lua_State* L) {}
