// The one Lua state: creation, the two start scripts, the calling convention through
// the script global generic_wrap, the kept state string, and shut-down.
#pragma once

#include <string>

extern "C" {
#include <lua.h>
}

extern lua_State* L;
class Layer;
extern Layer* uilayer;
extern std::string last_preserved_token;

void luainit(int argc, char const** argv);
void luashutdown();
void meltdown();
void adaptaload(std::string const& name);
void adaptaload_wrapped(std::string const& name, int argc, char const** argv);

// The calling convention: pushWrapped pushes generic_wrap and the named global, the
// caller pushes the arguments, and callWrapped makes the one protected call with no
// message handler, returning lua_pcall's status.
void pushWrapped(char const* function_name);
int callWrapped(int nargs, int nresults);

// The error value on top of the stack (of L, or of `state`) as text (never null).
char const* luaErrorText();
char const* luaErrorText(lua_State* state);

// The failure handling shared by the per-frame entry points: logs "Crash\n" first when
// `log_crash`, then the Lua error, then asks the scripts for their state string. The
// caller's own check follows, so each failure names its own source line.
void logScriptFailure(bool log_crash);
