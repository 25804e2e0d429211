// The engine's own print, math.random, math.randomseed, os.execute and os.exit.
#include "zemble/lua_replacements.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>

extern "C" {
#include <lauxlib.h>
}

#include "vorn/log.h"
#include "zemble/debug.h"
#include "zemble/failure_state_call.h"
#include "zemble/os.h"
#include "zemble/random_state.h"

int print_replacement(lua_State* L) {
  int n = lua_gettop(L);
  lua_getfield(L, LUA_GLOBALSINDEX, "tostring");  // fetched per call: scripts may replace it
  luaL_Buffer text;
  luaL_buffinit(L, &text);
  for (int i = 1; i <= n; ++i) {
    if (i > 1) luaL_addchar(&text, '\t');
    lua_pushvalue(L, n + 1);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    char const* piece = lua_tostring(L, -1);
    if (!piece) return luaL_error(L, "'tostring' must return a string to 'print'");
    lua_pushstring(L, piece);  // the piece up to its first zero byte
    lua_remove(L, -2);
    luaL_addvalue(&text);
  }
  luaL_pushresult(&text);
  LOGF("%s", lua_tostring(L, -1));
  return 0;
}

int random_replacement(lua_State* L) {
  double x = rngstate();  // drawn first: a call that fails still uses up its value
  lua_Number result = x;
  switch (lua_gettop(L)) {
    case 0:
      break;
    case 1: {
      lua_Integer m = luaL_checkinteger(L, 1);
      luaL_argcheck(L, m >= 1, 1, "interval is empty");
      result = std::floor(static_cast<lua_Number>(m) * x) + 1;
      break;
    }
    case 2: {
      lua_Integer l = luaL_checkinteger(L, 1);
      lua_Integer u = luaL_checkinteger(L, 2);
      luaL_argcheck(L, l <= u, 2, "interval is empty");
      lua_Number width = static_cast<lua_Number>(u) - static_cast<lua_Number>(l) + 1;
      result = static_cast<lua_Number>(l) + std::floor(width * x);
      break;
    }
    default:
      return luaL_error(L, "wrong number of arguments");
  }
  lua_pushnumber(L, result);
  return 1;
}

int randomseed_replacement(lua_State* L) {
  std::int32_t seed = static_cast<std::int32_t>(luaL_checkinteger(L, 1));
  luaL_argcheck(L, seedRandomState(rngstate, seed), 1, "seed must not be a multiple of 2147483647");
  return 0;
}

namespace {

// Runs `command` through /bin/sh as system() does and gives the same result: the wait
// status, or -1 when the wait fails. Unlike system(), the caller's handling of SIGINT and
// SIGQUIT stays as it is, so a quit signal during the command reaches the program's own
// handler and what that handler sets for a second signal holds afterwards.
int runShellCommand(lua_State* L, char const* command) {
  // The command starts with no signal blocked; caught signals are at their default
  // action in it from its exec on.
  char const* argv[] = {"sh", "-c", command, nullptr};
  pid_t pid;
  int const error = spawnProgram(&pid, "/bin/sh", argv);
  // A shell that cannot be started counts as one that exited with 127, as in system().
  if (error != 0) return W_EXITCODE(127, 0);
  int status;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
    // The failure's state call waited past its bound: the command is killed with it.
    if (stateCallHasOverrun()) giveUpOnStateCall(L);
  }
  return status;
}

// The library's own os.exit, kept out of the scripts' reach (an upvalue would hand it to
// debug.getupvalue). A C function of the library, the same in every Lua state.
lua_CFunction library_exit = nullptr;

void replaceLibraryFunction(lua_State* L, char const* library, char const* name, lua_CFunction function) {
  lua_getfield(L, LUA_GLOBALSINDEX, library);
  lua_pushcclosure(L, function, 0);
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
}

// One argument of os.exit as the script wrote it: a string quoted, a table or a
// function by its type.
void addArgumentText(lua_State* L, luaL_Buffer* text, int index) {
  int const type = lua_type(L, index);
  if (type == LUA_TSTRING) luaL_addchar(text, '"');
  if (type == LUA_TBOOLEAN)
    luaL_addstring(text, lua_toboolean(L, index) ? "true" : "false");
  else if (type == LUA_TNUMBER || type == LUA_TSTRING)
    luaL_addstring(text, lua_tostring(L, index));
  else
    luaL_addstring(text, lua_typename(L, type));
  if (type == LUA_TSTRING) luaL_addchar(text, '"');
}

// The arguments of os.exit as the script wrote them, joined by ", "; left on the stack.
char const* exitArgumentsText(lua_State* L) {
  int const count = lua_gettop(L);
  luaL_Buffer text;
  luaL_buffinit(L, &text);
  for (int i = 1; i <= count; ++i) {
    if (i > 1) luaL_addstring(&text, ", ");
    addArgumentText(L, &text, i);
  }
  luaL_pushresult(&text);
  return lua_tostring(L, -1);
}

}  // namespace

int execute_replacement(lua_State* L) {
  char const* command = luaL_optstring(L, 1, nullptr);
  // Without a command: whether a shell can be run at all (1) or not (0).
  lua_pushinteger(L, command ? runShellCommand(L, command) : runShellCommand(L, "exit 0") == 0);
  return 1;
}

int exit_replacement(lua_State* L) {
  if (stateCallIsBounded()) {
    char const* arguments = exitArgumentsText(L);
    luaL_traceback(L, L, nullptr, 0);
    CHECK(0, "the scripts called os.exit(%s) in their state call while a failure was handled\n%s", arguments,
          lua_tostring(L, -1));
  }
  // The library's argument error, raised here so that it names the function as the
  // script called it ("bad argument #1 to 'exit'"), not as this C caller of the library.
  if (!lua_isboolean(L, 1)) luaL_optinteger(L, 1, 0);
  lua_pushcfunction(L, library_exit);
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

void installLuaReplacements(lua_State* L) {
  lua_pushcclosure(L, print_replacement, 0);
  lua_setfield(L, LUA_GLOBALSINDEX, "print");
  replaceLibraryFunction(L, "math", "random", random_replacement);
  replaceLibraryFunction(L, "math", "randomseed", randomseed_replacement);
  replaceLibraryFunction(L, "os", "execute", execute_replacement);
  lua_getfield(L, LUA_GLOBALSINDEX, "os");
  lua_getfield(L, -1, "exit");
  if (lua_tocfunction(L, -1) != exit_replacement) library_exit = lua_tocfunction(L, -1);
  lua_pop(L, 2);
  replaceLibraryFunction(L, "os", "exit", exit_replacement);
}
