// The Lua state's life: luainit, the two start scripts, meltdown and luashutdown.
#include "zemble/core_lua.h"

#include <ctime>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}
#include <luabind/luabind.hpp>

#include "game.h"
#include "zemble/core_api.h"
#include "zemble/core_frames.h"
#include "zemble/debug.h"
#include "zemble/gl_common.h"
#include "zemble/lua_replacements.h"
#include "zemble/util.h"

lua_State* L = nullptr;
Layer* uilayer = nullptr;
std::string last_preserved_token;

void pushWrapped(char const* function_name) {
  lua_getfield(L, LUA_GLOBALSINDEX, "generic_wrap");
  lua_getfield(L, LUA_GLOBALSINDEX, function_name);
}

int callWrapped(int nargs, int nresults) { return lua_pcall(L, 1 + nargs, nresults, 0); }

char const* luaErrorText() {
  char const* text = lua_tolstring(L, -1, nullptr);
  return text ? text : "(error object is not a string)";
}

void logScriptFailure(bool log_crash) {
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

}  // namespace

void adaptaload(std::string const& name) {
  if (loadAndRunFile("data/" + name)) return;
  lua_pop(L, 1);
  if (!loadAndRunFile("zemble/" + name)) CHECK(0, "%s", luaErrorText());
}

void adaptaload_wrapped(std::string const& name, int argc, char const** argv) {
  static char const* const prefixes[] = {"data/", "zemble/", ""};
  bool loaded = false;
  for (char const* prefix : prefixes) {
    if (loaded) break;
    std::string loader = std::string("file_temp, file_err = loadfile(\"") + prefix + name +
                         "\"); assert(file_temp, file_err)";
    loaded = loadAndRunString(loader);
    if (!loaded && prefix[0] != '\0') lua_pop(L, 1);
  }
  if (!loaded) CHECK(0, "%s", luaErrorText());

  lua_getfield(L, LUA_GLOBALSINDEX, "generic_wrap");
  lua_getfield(L, LUA_GLOBALSINDEX, "file_temp");
  lua_pushstring(L, game_platform);
  for (int i = 0; i < argc; ++i) lua_pushstring(L, argv[i]);
  bool ran = lua_pcall(L, argc + 2, 0, 0) == 0 && loadAndRunString("file_temp, file_err = nil, nil");
  if (!ran) CHECK(0, "%s", luaErrorText());
}

void meltdown() {
  pushWrapped("fuckshit");
  if (callWrapped(0, 1) != 0) CHECK(0, "%s", luaErrorText());
  if (lua_isstring(L, -1)) last_preserved_token = lua_tostring(L, -1);
  lua_pop(L, 1);
}

void luainit(int argc, char const** argv) {
  L = luaL_newstate();
  CHECK(L);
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
