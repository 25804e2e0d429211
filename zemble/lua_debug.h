// Script tracebacks and debugging aids: descriptions of the Lua call stack as text.
#pragma once

extern "C" {
#include <lua.h>
}

// Leaves one string: "stack traceback:" and a line per level of the calling script,
// a level whose first local is a table with a string or number field __name marked
// " in frame (<name>)". Deep stacks show the first 11 and the last 10 levels.
void debugstack_annotated(lua_State* L);

// Leaves one string describing the given level (1 is the calling script function).
// A level that does not exist fails an engine check.
void get_stack_entry(lua_State* L, int level);

// Runs the script global core__loadfile with `path`; its failure fails an engine check.
void loadfile(lua_State* L, char const* path);

// Logs every value on the Lua stack, bottom first.
void stackDump(lua_State* L);
