// The script OpenGL binding: the global table `gl`.
#pragma once

extern "C" {
#include <lua.h>
}

// Fill the global table `gl` of the state with the common and full OpenGL 1.1 sets.
int luaopen_opengl(lua_State* L);
// Adds the OpenGL 2.0 shader and program set to the same table.
int luaopen_opengl_ext(lua_State* L);
