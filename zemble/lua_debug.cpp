// Script tracebacks and debugging aids.
#include "zemble/lua_debug.h"

#include <luabind/error.hpp>

#include "zemble/debug.h"

namespace {

// The levels shown whole at the top of a deep stack, and at its bottom.
int const kFirstLevels = 11;
int const kLastLevels = 10;

// Pushes the pieces of one level's description, as the standard traceback words them.
void pushLevelDescription(lua_State* L, lua_Debug& ar) {
  lua_getinfo(L, "Snl", &ar);
  lua_pushfstring(L, "%s:", ar.short_src);
  if (ar.currentline > 0) lua_pushfstring(L, "%d:", ar.currentline);
  if (*ar.namewhat != '\0')
    lua_pushfstring(L, " in function '%s'", ar.name);
  else if (*ar.what == 'm')
    lua_pushliteral(L, " in main chunk");
  else if (*ar.what == 'C' || *ar.what == 't')
    lua_pushliteral(L, " ?");
  else
    lua_pushfstring(L, " in function <%s:%d>", ar.short_src, ar.linedefined);
}

int getName(lua_State* L) {
  lua_getfield(L, 1, "__name");  // a normal access: metamethods apply
  return 1;
}

// Pushes the table's __name. A Lua error raised inside a function bound through luabind
// reaches the script as "Unknown C++ exception", its own value lost, so the access runs
// protected and a failure is handed to luabind as its error, which raises the value left
// on the stack.
void pushName(lua_State* L, int table) {
  lua_pushcfunction(L, getName);
  lua_pushvalue(L, table);
  if (lua_pcall(L, 1, 1, 0) != 0) throw luabind::error(L);
}

// Pushes " in frame (<name>)" when the level's first local is a table whose __name is a
// string or a number; pushes nothing otherwise. What it looked at is popped again.
void pushFrameAnnotation(lua_State* L, lua_Debug& ar) {
  if (!lua_getlocal(L, &ar, 1)) return;
  int looked_at = 1;
  if (lua_istable(L, -1)) {
    pushName(L, lua_gettop(L));
    looked_at = 2;
    int type = lua_type(L, -1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
      lua_pushfstring(L, " in frame (%s)", lua_tostring(L, -1));
      lua_insert(L, -3);
    }
  }
  lua_pop(L, looked_at);
}

bool levelExists(lua_State* L, int level) {
  lua_Debug ar;
  return lua_getstack(L, level, &ar) != 0;
}

}  // namespace

void debugstack_annotated(lua_State* L) {
  lua_pushliteral(L, "stack traceback:");
  lua_Debug ar;
  int level = 1;
  while (lua_getstack(L, level, &ar)) {
    if (level == kFirstLevels + 1 && levelExists(L, level + kLastLevels + 1)) {
      // Deeper than kFirstLevels + kLastLevels + 1: skip on to the last kLastLevels.
      lua_pushliteral(L, "\n\t...");
      ++level;
      while (levelExists(L, level + kLastLevels)) ++level;
    } else {
      lua_pushliteral(L, "\n\t");
      pushLevelDescription(L, ar);
      pushFrameAnnotation(L, ar);
      ++level;
    }
    lua_concat(L, lua_gettop(L));
  }
  lua_concat(L, lua_gettop(L));
}

void get_stack_entry(lua_State* L, int level) {
  lua_pushliteral(L, "");
  lua_Debug ar;
  CHECK(lua_getstack(L, level, &ar));
  pushLevelDescription(L, ar);
  lua_concat(L, lua_gettop(L) - 1);
}

void loadfile(lua_State* L, char const* path) {
  lua_getfield(L, LUA_GLOBALSINDEX, "core__loadfile");
  lua_pushstring(L, path);
  if (lua_pcall(L, 1, 0, 0) != 0) {
    char const* error = lua_tostring(L, -1);
    CHECK(0, "%s", error ? error : "(error object is not a string)");
  }
}

void stackDump(lua_State* L) {
  LOGF("stackdump");
  int top = lua_gettop(L);
  for (int i = 1; i <= top; ++i) {
    switch (lua_type(L, i)) {
      case LUA_TNUMBER:
        LOGF("%g", lua_tonumber(L, i));
        break;
      case LUA_TSTRING:
        LOGF("`%s'", lua_tostring(L, i));
        break;
      case LUA_TBOOLEAN:
        LOGF("%s", lua_toboolean(L, i) ? "true" : "false");
        break;
      default:
        LOGF("%s", lua_typename(L, lua_type(L, i)));
        break;
    }
    LOGF("  ");
  }
  LOGF("\n");
}
