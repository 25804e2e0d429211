// A Lua state with the `gl` table opened, for the benchmarks of the binding.
#pragma once

#include "zemble/gl_common.h"

extern "C" {
#include <lualib.h>
}

inline lua_State* NewGlState() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luaopen_opengl(L);
  luaopen_opengl_ext(L);
  lua_settop(L, 0);
  return L;
}
