// Annotated tracebacks, single stack entries and the stack dump, through the real
// game-API registration.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}
#include <luabind/luabind.hpp>

#include "vorn/log.h"
#include "zemble/core_api.h"
#include "zemble/lua_debug.h"

namespace {

// Collects each line the log hook receives; SetUp clears it for every test.
std::vector<std::string> logged;
void recordLine(std::string const& line) { logged.push_back(line); }
// Used inside death tests so that log lines reach stderr, where EXPECT_EXIT looks; a newline is
// added only if the line lacks one.
void lineToStderr(std::string const& line) {
  std::fprintf(stderr, !line.empty() && line.back() == '\n' ? "%s" : "%s\n", line.c_str());
}

// Splits at each '\n' and always returns at least one element: "a\nb" gives {"a","b"}, and "a\n"
// gives {"a",""}.
std::vector<std::string> splitLines(std::string const& text) {
  std::vector<std::string> lines;
  size_t start = 0, end;
  while ((end = text.find('\n', start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

class StackText : public ::testing::Test {
 protected:
  // The log hook is installed before anything can log, and luabind::open runs before
  // registerGameApi, which registers the engine functions through luabind.
  void SetUp() override {
    logged.clear();
    LogToFunction(recordLine, false);
    L = luaL_newstate();
    luaL_openlibs(L);
    luabind::open(L);
    registerGameApi(L);
  }
  void TearDown() override {
    lua_close(L);
    LogToFunction(nullptr, true);
  }

  // Runs the chunk "t" and returns the string it returns, or "error: " and the error.
  std::string run(std::string const& code) {
    // The chunk name "=t" makes positions read "t:1:". One result is kept for run() to inspect.
    if (luaL_loadbuffer(L, code.data(), code.size(), "=t") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
      std::string error = std::string("error: ") + lua_tostring(L, -1);
      lua_pop(L, 1);
      return error;
    }
    // Numbers pass lua_isstring and come back as text; any other type gives the marker.
    std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a string)";
    lua_pop(L, 1);
    return result;
  }

  lua_State* L = nullptr;
};

TEST_F(StackText, OneLevelAboveTheEngineGivesOneLine) {
  // Level 1 is the chunk that calls the engine function; no level is listed for the engine
  // function itself.
  EXPECT_EQ("stack traceback:\n\tt:1: in main chunk", run("local s = debugstack_annotated() return s"));
}

// lines[0] is the header. The anonymous function shows as <t:5>, and pcall shows as a [C] level.
TEST_F(StackText, LevelsAreDescribedAsTheStandardTracebackDoes) {
  std::vector<std::string> lines = splitLines(run(
      "local function inner()\n"
      "  local s = debugstack_annotated()\n"
      "  return s\n"
      "end\n"
      "local r = pcall(function() local v = inner() result = v end)\n"
      "return result\n"));
  ASSERT_EQ(5u, lines.size());
  EXPECT_EQ("\tt:2: in function 'inner'", lines[1]);
  EXPECT_EQ("\tt:5: in function <t:5>", lines[2]);
  EXPECT_EQ("\t[C]: in function 'pcall'", lines[3]);
  EXPECT_EQ("\tt:5: in main chunk", lines[4]);
}

// A level whose first local is a table gets " in frame (...)" with that table's __name, found
// through __index too. String and number names are printed in Lua's number format (7, 2.5), and a
// missing, table or boolean name gives no annotation. For obj:where the first local is self.
TEST_F(StackText, FrameAnnotationsComeFromTheFirstLocalsName) {
  struct Case {
    char const* setup;  // makes `obj`
    char const* annotation;
  } const cases[] = {
      {"obj = {__name = 'Ship'}", " in frame (Ship)"},
      {"obj = {__name = 7}", " in frame (7)"},
      {"obj = {__name = 2.5}", " in frame (2.5)"},
      {"obj = setmetatable({}, {__index = {__name = 'Inherited'}})", " in frame (Inherited)"},
      {"obj = {}", ""},
      {"obj = {__name = {}}", ""},
      {"obj = {__name = true}", ""},
  };
  for (Case const& c : cases) {
    std::string code = std::string(c.setup) +
                       "\nfunction obj:where()\n  local s = debugstack_annotated()\n  return s\nend\n"
                       "local r = obj:where() return r";
    std::vector<std::string> lines = splitLines(run(code));
    ASSERT_EQ(3u, lines.size()) << c.setup;
    EXPECT_EQ(std::string("\tt:3: in function 'where'") + c.annotation, lines[1]) << c.setup;
    EXPECT_EQ("\tt:6: in main chunk", lines[2]) << c.setup;
  }
}

// nolocals has no locals, and stringfirst's first local is the string 'Ship'; neither is
// annotated. Both main-chunk levels are annotated, because the chunk's first local is the named
// table. The two traces have three lines each, and lines[3] is the second header.
TEST_F(StackText, LevelsWithoutATableFirstLocalAreNotAnnotated) {
  std::vector<std::string> lines = splitLines(run(
      "local named = {__name = 'Ship'}\n"
      "function nolocals() trace = debugstack_annotated() end\n"
      "local function stringfirst(x) local s = debugstack_annotated() return s end\n"
      "nolocals()\n"
      "return trace .. '\\n' .. stringfirst('Ship')\n"));
  ASSERT_EQ(6u, lines.size());
  EXPECT_EQ("\tt:2: in function 'nolocals'", lines[1]);
  EXPECT_EQ("\tt:4: in main chunk in frame (Ship)", lines[2]);
  EXPECT_EQ("\tt:3: in function 'stringfirst'", lines[4]);
  EXPECT_EQ("\tt:5: in main chunk in frame (Ship)", lines[5]);
}

// An __index function that raises during the __name lookup makes the error reach the script
// through run()'s pcall, instead of the lookup being skipped.
TEST_F(StackText, AFailingNameLookupRaisesInTheScript) {
  EXPECT_EQ("error: t:1: no name here",
            run("local obj = setmetatable({}, {__index = function() error('no name here') end})\n"
                "local s = debugstack_annotated() return s"));
}

// deep(n) makes n + 1 calls plus the main chunk, so the argument depth - 2 gives exactly `depth`
// levels. 22 levels are shown whole. At 23 levels, levels 12 and 13 become one "\t..." line, and
// at 30 levels, levels 12 to 20 do; the last ten levels always stay.
TEST_F(StackText, DeepStacksKeepTheFirstElevenAndTheLastTenLevels) {
  struct Case {
    int depth;  // levels above the engine function: the main chunk and depth - 1 calls
    bool cut;
    int first_of_tail;
  } const cases[] = {{22, false, 0}, {23, true, 14}, {30, true, 21}};
  for (Case const& c : cases) {
    std::string code = "local function deep(n)\n"
                       "  if n == 0 then local s = debugstack_annotated() return s end\n"
                       "  local r = deep(n - 1)\n"
                       "  return r\n"
                       "end\n"
                       "local r = deep(" + std::to_string(c.depth - 2) + ") return r";
    std::vector<std::string> lines = splitLines(run(code));
    std::vector<std::string> expected = {"stack traceback:"};
    // Builds the expected list level by level. The innermost call is on t:2, the outer calls on
    // t:3 and the main chunk on t:6.
    for (int level = 1; level <= c.depth; ++level) {
      if (c.cut && level == 12) expected.push_back("\t...");
      if (c.cut && level >= 12 && level < c.first_of_tail) continue;
      if (level == 1)
        expected.push_back("\tt:2: in function 'deep'");
      else if (level == c.depth)
        expected.push_back("\tt:6: in main chunk");
      else
        expected.push_back("\tt:3: in function 'deep'");
    }
    EXPECT_EQ(expected, lines) << c.depth;
  }
}

// get_stack_entry gives one level in the traceback's format but without the tab. Level 2 from
// inside f is the main chunk.
TEST_F(StackText, StackEntryDescribesOneLevel) {
  EXPECT_EQ("t:1: in main chunk", run("local s = get_stack_entry(1) return s"));
  EXPECT_EQ("t:2: in function 'f'|t:5: in main chunk",
            run("local function f()\n  local s = get_stack_entry(1) .. '|' .. get_stack_entry(2)\n"
                "  return s\nend\nlocal r = f() return r"));
}

// luabind finds no overload for an extra argument, a string level or a missing level, and raises
// an error whose text starts with "No matching overload".
TEST_F(StackText, WrongScriptArgumentsAreRejectedByTheBinding) {
  EXPECT_EQ(0u, run("local s = debugstack_annotated(1) return s").find("error: No matching overload"));
  EXPECT_EQ(0u, run("local s = get_stack_entry('x') return s").find("error: No matching overload"));
  EXPECT_EQ(0u, run("local s = get_stack_entry() return s").find("error: No matching overload"));
}

using StackTextDeathTest = StackText;

// Inside f, level 1 is f and level 2 is the main chunk, so 3 and -1 do not exist. The failed
// lua_getstack check exits with status 255. The log goes to stderr only inside the child, so the
// parent's log hook stays unchanged.
TEST_F(StackTextDeathTest, AStackEntryThatDoesNotExistEndsTheProcess) {
  for (char const* level : {"3", "-1"}) {
    EXPECT_EXIT(
        {
          LogToFunction(lineToStderr, false);
          run(std::string("local function f() return get_stack_entry(") + level + ") end local r = f() return r");
        },
        ::testing::ExitedWithCode(255), "Error at zemble/lua_debug.cpp:[0-9]+ - lua_getstack\\(L, level, &ar\\)")
        << level;
  }
}

// stackDump logs a header and then each value from bottom to top, each followed by two spaces, and
// a final newline. Strings are quoted as `text', and tables show only their type. The stack is
// left as it was, so settop clears it.
TEST_F(StackText, StackDumpLogsEachValueAndASeparator) {
  lua_pushnumber(L, 1.5);
  lua_pushstring(L, "text");
  lua_pushboolean(L, 0);
  lua_newtable(L);
  lua_pushnil(L);
  stackDump(L);
  EXPECT_EQ((std::vector<std::string>{"stackdump", "1.5", "  ", "`text'", "  ", "false", "  ", "table", "  ",
                                      "nil", "  ", "\n"}),
            logged);
  lua_settop(L, 0);
}

// loadfile calls the script-defined global core__loadfile with the path.
TEST_F(StackText, LoadfileCallsTheScriptLoaderDirectly) {
  run("function core__loadfile(path) loaded = path end");
  loadfile(L, "data/level.lua");
  lua_getfield(L, LUA_GLOBALSINDEX, "loaded");
  EXPECT_STREQ("data/level.lua", lua_tostring(L, -1));
  lua_pop(L, 1);
}

// An error raised by the loader fails an unconditional check, and the loader's message is logged
// after it.
TEST_F(StackTextDeathTest, AFailingLoaderEndsTheProcessWithItsError) {
  run("function core__loadfile(path) error('cannot load ' .. path, 0) end");
  EXPECT_EXIT(
      {
        LogToFunction(lineToStderr, false);
        loadfile(L, "data/missing.lua");
      },
      ::testing::ExitedWithCode(255), "Error at zemble/lua_debug.cpp:[0-9]+ - 0\ncannot load data/missing.lua");
}

}  // namespace
