// The Lua state's life: luainit, the two start scripts, meltdown and luashutdown.
#include "zemble/core_lua.h"

#include <ctime>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}
#include <luabind/luabind.hpp>

#include "game.h"
#include "zemble/core_api.h"
#include "zemble/core_frames.h"
#include "zemble/debug.h"
#include "zemble/failure_state_call.h"
#include "zemble/gl_common.h"
#include "zemble/lua_replacements.h"
#include "zemble/os.h"
#include "zemble/util.h"

lua_State* L = nullptr;
Layer* uilayer = nullptr;
std::string last_preserved_token;

void pushWrapped(char const* function_name) {
  lua_getfield(L, LUA_GLOBALSINDEX, "generic_wrap");
  lua_getfield(L, LUA_GLOBALSINDEX, function_name);
}

int callWrapped(int nargs, int nresults) { return lua_pcall(L, 1 + nargs, nresults, 0); }

char const* luaErrorText() { return luaErrorText(L); }

char const* luaErrorText(lua_State* state) {
  char const* text = lua_tolstring(state, -1, nullptr);
  return text ? text : "(error object is not a string)";
}

void logScriptFailure(bool log_crash) {
  beginFailure();  // a failed call is fatal: the failure path has begun
  if (log_crash) LOGF("Crash\n");
  LOGF("%s", luaErrorText());
  meltdown();
}

namespace {

// Loads and runs one chunk by a plain protected call; true when both worked.
bool loadAndRunFile(std::string const& path) {
  return luaL_loadfile(L, path.c_str()) == 0 && lua_pcall(L, 0, LUA_MULTRET, 0) == 0;
}

bool loadAndRunString(std::string const& code) {
  return luaL_loadstring(L, code.c_str()) == 0 && lua_pcall(L, 0, LUA_MULTRET, 0) == 0;
}

// Tries the candidate files in order with `attempt` (which leaves an error value on the
// stack when it fails); the first that works wins. When none works, returns false with
// the error that explains it best on top of the stack: that of the last candidate that
// exists (a syntax or run-time error, or a file that cannot be read), or else that of
// the last candidate.
bool firstCandidateThatWorks(std::vector<std::string> const& paths, bool (*attempt)(std::string const&)) {
  bool kept = false;
  bool kept_exists = false;
  for (std::string const& path : paths) {
    int const kept_at = lua_gettop(L);  // where the kept error lies, when there is one
    if (attempt(path)) {
      if (kept) lua_remove(L, kept_at);
      return true;
    }
    bool const exists = !fileIsMissing(path);
    if (kept && kept_exists && !exists) {
      lua_pop(L, 1);  // a missing file says less than the failing one before it
      continue;
    }
    if (kept) lua_remove(L, kept_at);
    kept = true;
    kept_exists = exists;
  }
  return false;
}

// The start script's loader chunk for one candidate path.
bool loadStartScript(std::string const& path) {
  return loadAndRunString("file_temp, file_err = loadfile(\"" + path + "\"); assert(file_temp, file_err)");
}

// Errors raised outside any protected call (a metamethod run while the engine looks up
// an entry point, an overflowing stack) end here rather than in the Lua library's exit.
int panicToFailurePath(lua_State* state) {
  CHECK(0, "%s", luaErrorText(state));
  return 0;
}

}  // namespace

void adaptaload(std::string const& name) {
  if (!firstCandidateThatWorks({"data/" + name, "zemble/" + name}, loadAndRunFile)) CHECK(0, "%s", luaErrorText());
}

void adaptaload_wrapped(std::string const& name, int argc, char const** argv) {
  if (!firstCandidateThatWorks({"data/" + name, "zemble/" + name, name}, loadStartScript))
    CHECK(0, "%s", luaErrorText());

  // generic_wrap, the script, the platform string and every argument.
  if (!lua_checkstack(L, argc + 3)) CHECK(0, "stack overflow (%d arguments for %s)", argc, name.c_str());
  lua_getfield(L, LUA_GLOBALSINDEX, "generic_wrap");
  lua_getfield(L, LUA_GLOBALSINDEX, "file_temp");
  lua_pushstring(L, game_platform);
  for (int i = 0; i < argc; ++i) lua_pushstring(L, argv[i]);
  bool ran = lua_pcall(L, argc + 2, 0, 0) == 0 && loadAndRunString("file_temp, file_err = nil, nil");
  if (!ran) CHECK(0, "%s", luaErrorText());
}

namespace {

// The failure's state call overran its bound: the state string never came, which fails
// as a failed state call does, with where the scripts were when the bound passed. A call
// stuck in a C function or a finalizer has left its Lua state in the middle of something:
// it is not asked for a traceback.
void stateStringNotGivenInTime(lua_State* running) {
  char const* where = "(stuck in a C function or a finalizer: no traceback)";
  if (running) {
    luaL_traceback(running, running, nullptr, 0);
    where = lua_tostring(running, -1);
  }
  CHECK(0, "the scripts did not give their state string in time (within %u s)\n%s", kFailureStateCallSeconds, where);
}

// Calls fuckshit; while a failure is handled, within the bound of failure_state_call.h.
int callStateFunction() {
  bool const bounded = failureHasBegun();
  if (bounded) beginBoundedStateCall(L, stateStringNotGivenInTime);
  pushWrapped("fuckshit");
  int const status = callWrapped(0, 1);
  if (bounded) endBoundedStateCall();
  return status;
}

}  // namespace

void meltdown() {
  if (callStateFunction() != 0) CHECK(0, "%s", luaErrorText());
  if (lua_isstring(L, -1)) last_preserved_token = lua_tostring(L, -1);
  lua_pop(L, 1);
}

void luainit(int argc, char const** argv) {
  L = luaL_newstate();
  CHECK(L);
  lua_atpanic(L, panicToFailurePath);
  luaL_openlibs(L);
  luaopen_opengl(L);
  luaopen_opengl_ext(L);
  installLuaReplacements(L);
  luabind::open(L);
  registerGameApi(L);
  adaptaload("wrap.lua");
  adaptaload_wrapped("stage.lua", argc, argv);
  if (!last_preserved_token.empty()) {
    pushWrapped("de_fuckshit");
    lua_pushstring(L, last_preserved_token.c_str());
    if (callWrapped(1, 0) != 0) CHECK(0, "%s", luaErrorText());
  }
  uilayer = new Layer;
}

void luashutdown() {
  std::string report = StringPrintf(
      "if pepperfish_profiler then pepperfish_profiler:stop()  local outfile = io.open(\"profile_%d.txt\", "
      "\"w\") pepperfish_profiler:report(outfile) outfile:close() end",
      static_cast<int>(time(nullptr)));
  CHECK(!luaL_loadstring(L, report.c_str()) && !lua_pcall(L, 0, LUA_MULTRET, 0));
  LOGF("lua closing");
  lua_close(L);
  LOGF("lua closed");
  L = nullptr;
  if (uilayer) {
    delete uilayer;
    uilayer = nullptr;
  }
}
