// The read-back functions of the OpenGL 1.1 set of `gl`, which zemble/gl_full.cpp
// registers: each sizes an array for what OpenGL writes and returns it to the script.
#pragma once

#include "zemble/gl_common.h"

namespace gl_binding {

// The components of one control point of the evaluator `target` (1 for what is none).
GLint evaluator_components(GLenum target);

int are_textures_resident(lua_State* L, char const* name);
int feedback_buffer(lua_State* L, char const* name);
int get_array(lua_State* L, char const* name);
int get_const(lua_State* L, char const* name);
int get_map(lua_State* L, char const* name);
int get_pixel_map(lua_State* L, char const* name);
int get_polygon_stipple(lua_State* L, char const* name);
int get_tex_gen(lua_State* L, char const* name);
int get_tex_image(lua_State* L, char const* name);
int get_tex_level_parameter(lua_State* L, char const* name);
int select_buffer(lua_State* L, char const* name);

}  // namespace gl_binding
