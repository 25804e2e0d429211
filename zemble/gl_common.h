// The script OpenGL binding: the global table `gl`, its enumerant names, bit masks and
// the array readers its function sets share.
#pragma once

#include <GL/gl.h>

#include <string_view>
#include <unordered_map>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

// One enumerant: its OpenGL name without "GL_" and its value.
struct gl_str_value {
  char const* name;
  GLenum value;
};

// Every enumerant name scripts may use, in the order that decides which name a value
// returns; ends in a row with a null name.
extern const gl_str_value gl_enums[];
constexpr int gl_enum_count = 582;

// What a name that is not in the table converts to (0xFFFFFFFE as a GLenum).
constexpr int ENUM_ERROR = -2;

// Name to value for every row, and value to the first name of that value in table
// order. Filled once per process by the first `luaopen_opengl`; they outlive every Lua
// state. The keys of the first map and the texts of the second are the rows' own names.
extern std::unordered_map<std::string_view, int> gl_string_to_enum;
extern std::unordered_map<int, char const*> gl_enum_to_string;
extern bool tabled;

// Fills the two maps from rows ending in a null name; does nothing once they are filled.
// A repeated name is a defective table and stops the process.
void gl_table(gl_str_value const* rows);

// The value of the name made of the first `length` characters of `text`, or ENUM_ERROR.
int get_enum(char const* text, int length);
// The enumerant value of the script argument at `index` (a string, or a number read as
// its text): names joined by "," give the OR of their values; ENUM_ERROR when none.
GLenum get_gl_enum(lua_State* L, int index);
// As get_gl_enum, for an argument not yet tested: false when it is neither a string nor
// a number, else true with its value (ENUM_ERROR included) in `*value`.
bool read_gl_enum(lua_State* L, int index, GLenum* value);
// The winning name of `value`, or "ENUM_ERROR"; the text lives as long as the process.
char const* get_str_gl_enum(GLenum value);

// The integer whose bits a text of '0' and '1' characters spells, most significant first.
int str2mask(char const* text);
// The 16 low bits of `mask` as '0'/'1' characters, bit 15 first, in a buffer that the
// next call overwrites.
char* mask2str(int mask);

// Copy the table at `index` into a new array (released by the caller with `free`) and
// return its number of elements. The stack is left as found.
int get_arrayb(lua_State* L, int index, GLboolean** out);
int get_arrayubyte(lua_State* L, int index, GLubyte** out);
int get_arrayus(lua_State* L, int index, GLushort** out);
int get_arrayui(lua_State* L, int index, GLuint** out);
int get_arrayf(lua_State* L, int index, GLfloat** out);
int get_arrayd(lua_State* L, int index, GLdouble** out);
// Copy a table of row tables into one row-major array: returns the number of rows and
// the first row's length in `*columns`, or -1 (not a table of tables) leaving nothing
// allocated and `*out` unchanged.
int get_array2ubyte(lua_State* L, int index, GLubyte** out, int* columns);
int get_array2f(lua_State* L, int index, GLfloat** out, int* columns);
int get_array2d(lua_State* L, int index, GLdouble** out, int* columns);

// With a table on top of the stack, stores `value` under the key `index`.
void set_field(lua_State* L, unsigned index, double value);

// The three function sets of `gl`, each ending in a {null, null} row. Each lives in its
// own file: the common set in zemble/gl_common.cpp, the rest of OpenGL 1.1 in
// zemble/gl_full.cpp, the shader and program set in zemble/gl_ext.cpp.
extern const luaL_Reg opengl_common[];
extern const luaL_Reg opengl_full[];
extern const luaL_Reg opengl_ext[];

// Fills the enumerant maps (once per process) and registers the common and the full
// OpenGL 1.1 sets into the table `gl`, which it leaves on top of the stack.
int luaopen_opengl(lua_State* L);
// Registers the common set into `gl`; the stack is left as found.
void luaopen_opengl_common(lua_State* L);
// Adds the OpenGL 2.0 shader and program set to `gl`, which it leaves on top of the stack.
int luaopen_opengl_ext(lua_State* L);
