// The script OpenGL binding's core.
#include "zemble/gl_common.h"

int luaopen_opengl(lua_State* L) {
  lua_newtable(L);
  lua_setglobal(L, "gl");
  return 0;
}

int luaopen_opengl_ext(lua_State* L) { return 0; }
