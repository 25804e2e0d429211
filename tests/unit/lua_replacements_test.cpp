// The engine's print, math.random, math.randomseed and os.execute, and the seeding of
// the engine-wide generator.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "vorn/log.h"
#include "zemble/lua_replacements.h"
#include "zemble/random_state.h"

namespace {

// Receives each line the replaced print logs.
std::vector<std::string> logged;
void recordLine(std::string const& line) { logged.push_back(line); }

class Replacements : public ::testing::Test {
 protected:
  // The replacements are installed after luaL_openlibs so that they overwrite the stock functions.
  void SetUp() override {
    logged.clear();
    LogToFunction(recordLine, false);
    L = luaL_newstate();
    luaL_openlibs(L);
    installLuaReplacements(L);
  }
  void TearDown() override {
    lua_close(L);
    LogToFunction(nullptr, true);
  }

  // Runs `code`; returns "" on success, else the error text.
  std::string run(std::string const& code) {
    // No results are kept; on failure the error message is the top value.
    if (luaL_loadbuffer(L, code.data(), code.size(), "=t") == 0 && lua_pcall(L, 0, 0, 0) == 0) return "";
    std::string error = lua_tostring(L, -1);
    lua_pop(L, 1);
    return error;
  }

  // Runs `expression` and returns its value as a number.
  double number(std::string const& expression) {
    // Stores the value in a global because run() keeps no results; lua_tonumber turns a non-number
    // into 0.
    EXPECT_EQ("", run("result = " + expression));
    lua_getfield(L, LUA_GLOBALSINDEX, "result");
    double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
  }

  lua_State* L = nullptr;
};

// Each call logs one line with its pieces joined by tabs and no trailing newline. An embedded NUL
// cuts a string piece short ("ab\0cd" becomes "ab"). The global tostring is looked up on every
// call, so replacing it changes the output, and a number it returns is accepted as text.
TEST_F(Replacements, PrintLogsOneLineOfTabJoinedPieces) {
  struct Case {
    char const* code;
    char const* line;
  } const cases[] = {
      {"print()", ""},
      {"print(1, nil, true)", "1\tnil\ttrue"},
      {"print(1.5, false, 'x')", "1.5\tfalse\tx"},
      {"print('ab\\0cd', 'e')", "ab\te"},
      {"print(setmetatable({}, {__tostring = function() return 'obj' end}))", "obj"},
      {"local saved = tostring; tostring = function(v) return '<' .. type(v) .. '>' end; "
       "print(1, 'x'); tostring = saved",
       "<number>\t<string>"},
      {"local saved = tostring; tostring = function() return 7 end; print('x', 'y'); tostring = saved",
       "7\t7"},
  };
  for (Case const& c : cases) {
    logged.clear();
    EXPECT_EQ("", run(c.code)) << c.code;
    EXPECT_EQ(std::vector<std::string>{c.line}, logged) << c.code;
  }
}

// Nothing is logged even when an earlier piece already converted; a tostring error keeps its own
// message.
TEST_F(Replacements, PrintFailuresReachTheScriptAndLogNothing) {
  struct Case {
    char const* code;
    char const* error;
  } const cases[] = {
      {"print(1, setmetatable({}, {__tostring = function() return {} end}))",
       "'tostring' must return a string to 'print'"},
      {"tostring = function() return nil end; print('x')", "'tostring' must return a string to 'print'"},
      {"tostring = function() error('inner failure', 0) end; print('x')", "inner failure"},
  };
  for (Case const& c : cases) {
    logged.clear();
    EXPECT_NE(std::string::npos, run(c.code).find(c.error)) << c.code;
    EXPECT_TRUE(logged.empty()) << c.code;
  }
}

// Error messages match the stock library's. A one-value range such as (5, 5) is allowed and
// returns 5.
TEST_F(Replacements, RandomFollowsTheLibrarysArgumentRules) {
  struct Case {
    char const* call;
    char const* error;  // nullptr: the call succeeds
  } const cases[] = {
      {"math.random(0)", "bad argument #1 to 'random' (interval is empty)"},
      {"math.random(-3)", "bad argument #1 to 'random' (interval is empty)"},
      {"math.random(6, 5)", "bad argument #2 to 'random' (interval is empty)"},
      {"math.random(1, 2, 3)", "wrong number of arguments"},
      {"math.random('x')", "bad argument #1 to 'random' (number expected, got string)"},
      {"math.random(1, {})", "bad argument #2 to 'random' (number expected, got table)"},
      {"math.random(5, 5)", nullptr},
  };
  for (Case const& c : cases) {
    std::string error = run(std::string("local v = ") + c.call);
    if (c.error)
      EXPECT_NE(std::string::npos, error.find(c.error)) << c.call << ": " << error;
    else
      EXPECT_EQ("", error) << c.call;
  }
  EXPECT_EQ(1, number("math.random(1)"));
  EXPECT_EQ(5, number("math.random(5, 5)"));
}

TEST_F(Replacements, RandomCoversEachRangeExactly) {
  // Every value of each range turns up in 2000 draws, and nothing outside it.
  EXPECT_EQ("", run(R"(
    local function check(lo, hi, draw)
      local seen, count = {}, 0
      for i = 1, 2000 do
        local v = draw()
        assert(v == math.floor(v) and v >= lo and v <= hi, "out of range: " .. v)
        if not seen[v] then seen[v] = true count = count + 1 end
      end
      assert(count == hi - lo + 1, "missing values in " .. lo .. ".." .. hi)
    end
    check(1, 6, function() return math.random(6) end)
    check(-2, 2, function() return math.random(-2, 2) end)
    for i = 1, 2000 do local x = math.random() assert(x >= 0 and x < 1) end
  )"));
}

// After reseeding, four failing calls and one succeeding call use up five values, so the next
// math.random() equals draws[6].
TEST_F(Replacements, EveryCallConsumesOneValueAlsoWhenItFails) {
  EXPECT_EQ("", run(R"(
    math.randomseed(42)
    local draws = {}
    for i = 1, 6 do draws[i] = math.random() end
    math.randomseed(42)
    assert(not pcall(math.random, 0))
    assert(math.random(1) == 1)
    assert(not pcall(math.random, 6, 5))
    assert(not pcall(math.random, 1, 2, 3))
    assert(not pcall(math.random, "x"))
    assert(math.random() == draws[6])
  )"));
}

// The 12345 extra draws are more than the 9689 slots, so a refill happens before the reseed, and
// the sequence still repeats.
TEST_F(Replacements, SeedingRepeatsTheSequenceWhateverWasDrawnBefore) {
  EXPECT_EQ("", run(R"(
    math.randomseed(42)
    local first = {}
    for i = 1, 10 do first[i] = math.random(1000000) end
    for i = 1, 12345 do math.random() end
    math.randomseed(42)
    for i = 1, 10 do assert(math.random(1000000) == first[i], "draw " .. i) end
    math.randomseed(43)
    local same = 0
    for i = 1, 10 do if math.random(1000000) == first[i] then same = same + 1 end end
    assert(same < 10)
  )"));
}

// 0 and ±2147483647 are multiples of the modulus, so in expectedFirstDraws s would stay 0 in every
// slot; 4294967296 is outside the int32 range that seedRandomState takes. After a rejected seed,
// the next draw still equals the one after seeding with 42.
TEST_F(Replacements, UnusableSeedsRaiseAnArgumentErrorAndChangeNothing) {
  for (char const* seed : {"0", "2147483647", "-2147483647", "4294967296"}) {
    std::string code = std::string("math.randomseed(42); local a = math.random(); math.randomseed(42); "
                                   "local ok, err = pcall(math.randomseed, ") + seed + "); "
                                   "assert(not ok); assert(math.random() == a); error(err, 0)";
    EXPECT_NE(std::string::npos, run(code).find("bad argument #1")) << seed;
  }
  EXPECT_NE(std::string::npos, run("math.randomseed()").find("bad argument #1 to 'randomseed'"));
  EXPECT_NE(std::string::npos, run("math.randomseed('x')").find("number expected"));
}

// The seeding procedure written out plainly: the minimal-standard generator by a 64-bit
// multiplication, one value (s - 1) / 2147483646 per slot; then the lagged Fibonacci
// refill that the first draw makes.
std::vector<double> expectedFirstDraws(std::int32_t seed) {
  // The modulus 2^31 - 1. Because |s| < 2^31, 16807 * s always fits in 64 bits.
  std::int64_t const m = 2147483647;
  // C++ % keeps the sign of `seed`: -42 stays -42, and INT32_MIN becomes -1.
  std::int64_t s = seed % m;
  std::vector<double> x(9689);
  for (double& value : x) {
    // Adding m and taking % m again maps a negative product into 0..m-1. For example, s = -1 gives
    // -16807 + m = 2147466840.
    s = ((16807 * s) % m + m) % m;
    // s runs from 1 to m - 1 here, so values lie in [0, 1): s = 1 gives 0.0.
    value = static_cast<double>(s - 1) / 2147483646.0;
  }
  for (unsigned j = 0; j < 9689; ++j) {
    // Each slot adds the slot 5502 places back around the ring. For j < 5502 the partner j + 4187
    // has not been refilled yet (j = 0 uses the old x[4187]), while for j ≥ 5502 the partner is
    // already new (j = 5502 uses the new x[0]). The sum is taken modulo 1.
    double t = x[j] + x[j < 5502 ? j + 9689 - 5502 : j - 5502];
    x[j] = t >= 1 ? t - 1 : t;
  }
  return x;
}

// The values of `code` run in `L`, each as its type and text, or the error it raised.
std::vector<std::string> resultsOf(lua_State* L, std::string const& code) {
  // Clears the stack so that the returned values start at index 1.
  lua_settop(L, 0);
  if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0)
    return {std::string("error ") + lua_tostring(L, -1)};
  std::vector<std::string> results;
  for (int i = 1; i <= lua_gettop(L); ++i) {
    // Formats through the state's own global tostring and luaL_typename, so both states render
    // values the same way.
    lua_getfield(L, LUA_GLOBALSINDEX, "tostring");
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    results.push_back(std::string(luaL_typename(L, i)) + " " + lua_tostring(L, -1));
    lua_pop(L, 1);
  }
  return results;
}

// Each case runs once in a fresh state with the stock libraries and once in the replaced state,
// and the type-and-text lists must match. This covers exit codes, a missing command, death by KILL
// and TERM, an empty command, no argument, nil, and a table argument caught by pcall.
TEST_F(Replacements, ExecuteGivesTheLibrarysOwnResults) {
  lua_State* stock = luaL_newstate();
  luaL_openlibs(stock);
  char const* const cases[] = {
      "return os.execute('true')",
      "return os.execute('exit 3')",
      "return os.execute('no-such-command-at-all 2>/dev/null')",
      "return os.execute('kill -KILL $$')",
      "return os.execute('kill -TERM $$')",
      "return os.execute('')",
      "return os.execute()",
      "return os.execute(nil)",
      "return pcall(os.execute, {})",
      "return os.execute('echo from the command >/dev/null; exit 1')",
  };
  for (char const* code : cases) {
    std::vector<std::string> expected = resultsOf(stock, code);
    EXPECT_EQ(expected, resultsOf(L, code)) << code;
  }
  // Not a coincidence of two failures: success is 0 and a shell exists.
  EXPECT_EQ(std::vector<std::string>{"number 0"}, resultsOf(L, "return os.execute('true')"));
  EXPECT_EQ(std::vector<std::string>{"number 1"}, resultsOf(L, "return os.execute()"));
  lua_close(stock);
}

// Written from a signal handler, hence volatile sig_atomic_t.
volatile sig_atomic_t quit_calls = 0;
// Does nothing; the test only checks that it is the handler installed after the first signal.
void afterQuit(int) {}
// As a quit handler does: the first signal hands both signals on to what comes next.
void onQuit(int) {
  quit_calls = quit_calls + 1;
  signal(SIGINT, afterQuit);
  signal(SIGTERM, afterQuit);
}

// The shell sends the signal to its parent, this test process, and then sleeps. Execute must still
// return 0 after its wait is interrupted, call onQuit exactly once, and leave the handler that
// onQuit installed in place.
TEST_F(Replacements, ExecuteLeavesTheCallersSignalHandlingAlone) {
  for (char const* command : {"kill -INT $PPID; sleep 0.2", "kill -TERM $PPID; sleep 0.2"}) {
    struct sigaction action = {};
    action.sa_handler = onQuit;  // no SA_RESTART: the wait for the command is interrupted
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    quit_calls = 0;
    EXPECT_EQ(std::vector<std::string>{"number 0"}, resultsOf(L, std::string("return os.execute('") + command + "')"));
    EXPECT_EQ(1, quit_calls) << command;
    struct sigaction now;
    sigaction(SIGINT, nullptr, &now);
    // Only SIGINT is read back, although onQuit replaced both handlers.
    EXPECT_EQ(&afterQuit, now.sa_handler) << command;
  }
  // Restores the default dispositions so that later tests start from them.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
}

TEST(RandomSeeding, SetsTheMinimalStandardValuesAndRefillsOnTheNextDraw) {
  // The seeds include negative values, m - 1 = 2147483646 and INT32_MIN (which reduces to -1).
  // Every one of the 9689 first draws must match exactly, as doubles.
  for (std::int32_t seed : {42, -42, 1, 2147483646, INT32_MIN, 1765800000}) {
    RandomState rng;
    rng();  // a draw position in the middle of the values before seeding
    ASSERT_TRUE(seedRandomState(rng, seed));
    std::vector<double> expected = expectedFirstDraws(seed);
    for (unsigned j = 0; j < expected.size(); ++j) ASSERT_EQ(expected[j], rng()) << seed << " draw " << j;
  }
}

TEST(RandomSeeding, BoostsOwnIntegerSeedingIsADifferentProcedure) {
  // Boost builds each value from two 32-bit draws; that is why the engine seeds itself.
  RandomState boost_seeded(42u);
  EXPECT_NE(expectedFirstDraws(42)[0], boost_seeded());
}

TEST(RandomSeeding, TheEngineGeneratorIsSeededFromTheClockBeforeMain) {
  // Copies the engine generator before anything in this test draws from it.
  RandomState const at_start = rngstate;
  std::time_t now = time(nullptr);
  bool matches = false;
  // Tries each second from now back five seconds, to allow for the time between start-up and this
  // test.
  for (std::time_t t = now; t >= now - 5 && !matches; --t) {
    RandomState clock_seeded;
    seedRandomState(clock_seeded, static_cast<std::int32_t>(t));
    matches = clock_seeded == at_start;
  }
  EXPECT_TRUE(matches);
}

}  // namespace
