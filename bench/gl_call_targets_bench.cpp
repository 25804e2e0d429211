// What the most frequent `gl` calls cost beside a plain Lua -> C function making the same
// OpenGL call, measured in the same LuaJIT state in interleaved rounds, with each ratio's
// target. Run under a display (xvfb-run), see README.md.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/gl_bench_state.h"
#include "vorn/window.h"
#include "zemble/gl_common.h"

extern "C" {
#include <lualib.h>
}

namespace {

// Each figure is the fastest of kTries loops of kCalls calls: on a shared machine other
// work only ever adds time.
constexpr int kCalls = 300000;
constexpr int kTries = 3;
constexpr int kRounds = 9;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Nanoseconds per call of `call` (a Lua expression over the local `f`, which holds the
// value of `function`) in a loop of kCalls.
double lua_ns(lua_State* L, std::string const& function, std::string const& call) {
  std::string chunk = "local f = " + function + " for i = 1, " + std::to_string(kCalls) + " do " + call + " end";
  double best = 1e300;
  for (int t = 0; t < kTries; ++t) {
    if (luaL_loadstring(L, chunk.c_str())) return -1;
    auto start = std::chrono::steady_clock::now();
    lua_call(L, 0, 0);
    glFinish();
    best = std::min(best, seconds_since(start));
  }
  return best * 1e9 / kCalls;
}

// The baselines: what a script host without argument tests or names would write.
int empty(lua_State*) { return 0; }

int plain_color(lua_State* L) {
  glColor4f(static_cast<GLfloat>(lua_tonumber(L, 1)), static_cast<GLfloat>(lua_tonumber(L, 2)),
            static_cast<GLfloat>(lua_tonumber(L, 3)), static_cast<GLfloat>(lua_tonumber(L, 4)));
  return 0;
}

int plain_enable(lua_State* L) {
  if (lua_tolstring(L, 1, nullptr)) glEnable(GL_BLEND);
  return 0;
}

int plain_clear(lua_State* L) {
  if (lua_tolstring(L, 1, nullptr)) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return 0;
}

struct Sample {
  double color, plain_color, enable, plain_enable, clear, plain_clear, empty;
};

Sample measure(lua_State* L) {
  Sample s;
  s.empty = lua_ns(L, "empty", "f('COLOR_BUFFER_BIT,DEPTH_BUFFER_BIT')");
  s.color = lua_ns(L, "gl.Color", "f(0.25, 0.5, 0.75, 1)");
  s.plain_color = lua_ns(L, "plain_color", "f(0.25, 0.5, 0.75, 1)");
  s.enable = lua_ns(L, "gl.Enable", "f('BLEND')");
  s.plain_enable = lua_ns(L, "plain_enable", "f('BLEND')");
  // With every buffer's write mask off OpenGL clears nothing and answers in a steady
  // time, which leaves the binding's own cost standing out of the noise of the clears.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDepthMask(GL_FALSE);
  s.clear = lua_ns(L, "gl.Clear", "f('COLOR_BUFFER_BIT,DEPTH_BUFFER_BIT')");
  s.plain_clear = lua_ns(L, "plain_clear", "f('COLOR_BUFFER_BIT,DEPTH_BUFFER_BIT')");
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  return s;
}

struct Row {
  char const* work;
  char const* baseline;
  double target;
  double (*ratio)(Sample const&);
};

Row const rows[] = {
    {"gl.Color(r, g, b, a)", "Lua -> C -> glColor4f", 1.2,
     [](Sample const& s) { return s.color / s.plain_color; }},
    {"gl.Enable('BLEND')", "Lua -> C taking a string -> glEnable", 1.3,
     [](Sample const& s) { return s.enable / s.plain_enable; }},
    // What the binding costs beyond the OpenGL call, beside an empty C function called
    // with the same string: the call less what a plain Lua -> C -> glClear spends beyond
    // that empty call (its glClear).
    {"gl.Clear('COLOR_BUFFER_BIT,DEPTH_BUFFER_BIT')", "empty C function from Lua", 2.5,
     [](Sample const& s) { return (s.clear - (s.plain_clear - s.empty)) / s.empty; }},
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_GlCallTargets(benchmark::State& state) {
  static bool opened = window()->Create(64, 48, false, VornWindowSettings{0, false, 24, 8, 4.f / 3, 3.f / 4});
  if (!opened) return state.SkipWithError("no OpenGL window (run under a display)");
  lua_State* L = NewGlState();
  lua_register(L, "empty", empty);
  lua_register(L, "plain_color", plain_color);
  lua_register(L, "plain_enable", plain_enable);
  lua_register(L, "plain_clear", plain_clear);
  for (auto _ : state) {
    std::vector<Sample> samples;
    for (int round = 0; round < kRounds; ++round) samples.push_back(measure(L));
    std::printf("\n%-46s %-38s %8s %8s %8s %7s\n", "work", "baseline", "median", "min", "max", "target");
    for (Row const& row : rows) {
      std::vector<double> ratios;
      for (Sample const& s : samples) ratios.push_back(row.ratio(s));
      double m = median(ratios);
      std::printf("%-46s %-38s %7.2fx %7.2fx %7.2fx %6.2fx %s\n", row.work, row.baseline, m,
                  *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
                  row.target, m <= row.target ? "met" : "NOT MET");
      state.counters[std::string(row.work) + " ratio"] = m;
    }
    std::vector<double> empties, colors, enables;
    for (Sample const& s : samples) {
      empties.push_back(s.empty);
      colors.push_back(s.color);
      enables.push_back(s.enable);
    }
    std::printf("medians: empty call %.1f ns, gl.Color %.1f ns, gl.Enable %.1f ns (%d rounds, each the fastest of %d loops of %d calls)\n",
                median(empties), median(colors), median(enables), kRounds, kTries, kCalls);
  }
  lua_close(L);
}

BENCHMARK(BM_GlCallTargets)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
