// What a call through `gl` costs beside the same OpenGL call made from C++ and beside an
// empty C function called from the same LuaJIT loop. Run under a display (xvfb-run):
//   cmake --build build --target benchmarks && xvfb-run -a build/bench/benchmarks
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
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
// Each row is measured this many times, the two sides taking turns, so that each side has
// a median and a spread.
constexpr int kRounds = 5;  // at least 3: the spread drops the fastest and the slowest

double seconds(std::function<void()> const& run) {
  double best = 1e300;
  for (int t = 0; t < kTries; ++t) {
    auto start = std::chrono::steady_clock::now();
    run();
    glFinish();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// Nanoseconds per call of `call` (a Lua expression) in a loop of kCalls.
double lua_ns(lua_State* L, std::string const& call) {
  std::string chunk = "for i = 1, " + std::to_string(kCalls) + " do " + call + " end";
  if (luaL_loadstring(L, chunk.c_str())) return -1;
  lua_setglobal(L, "measured");
  double s = seconds([L] {
    lua_getglobal(L, "measured");
    lua_call(L, 0, 0);
  });
  return s * 1e9 / kCalls;
}

double cxx_ns(std::function<void()> const& call) {
  return seconds([&call] {
           for (int i = 0; i < kCalls; ++i) call();
         }) * 1e9 / kCalls;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A call through `gl` beside the same call from C++, kRounds figures of each side.
struct Measured {
  std::vector<double> lua, cxx;

  // The binding's own cost, the difference of the medians, is a cost only where the two
  // sides' spreads lie apart: each side's rounds but its fastest and its slowest (one round
  // caught by other work on the machine moves neither). Otherwise the difference lies
  // within the noise.
  bool apart() const { return spread(lua).first > spread(cxx).second; }

  static std::pair<double, double> spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[1], v[v.size() - 2]};
  }
};

std::string cost_column(Measured const& m, double per) {
  if (!m.apart()) return "within noise";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", (median(m.lua) - median(m.cxx)) / per);
  return text;
}

void BM_GlBindingPerCall(benchmark::State& state) {
  static bool opened = window()->Create(64, 48, false, VornWindowSettings{0, false, 24, 8, 4.f / 3, 3.f / 4});
  if (!opened) {
    state.SkipWithError("no OpenGL window (run under a display)");
    return;
  }
  lua_State* L = NewGlState();
  lua_pushcfunction(L, [](lua_State*) { return 0; });
  lua_setglobal(L, "empty");

  struct Row {
    char const* lua;
    std::function<void()> cxx;
  } rows[] = {
      {"gl.Translate(1, 2, 3)", [] { glTranslated(1, 2, 3); }},
      {"gl.Enable('BLEND')", [] { glEnable(GL_BLEND); }},
      {"gl.BlendFunc('SRC_ALPHA', 'ONE_MINUS_SRC_ALPHA')", [] { glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }},
      {"gl.Clear('COLOR_BUFFER_BIT,DEPTH_BUFFER_BIT')", [] { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }},
      {"gl.Vertex(1, 2)", [] { glVertex2d(1, 2); }},
      {"gl.DrawArrays('POINTS', 0, 3)", [] { glDrawArrays(GL_POINTS, 0, 3); }},
      {"gl.DrawElements('POINTS', {2, 1, 0})", [] {
         static GLushort const indices[] = {2, 1, 0};
         glDrawElements(GL_POINTS, 3, GL_UNSIGNED_SHORT, indices);
       }},
  };
  // The array draws of both sides read the three vertices the binding holds.
  luaL_dostring(L, "gl.VertexPointer({{0, 0}, {1, 0}, {1, 1}}) gl.EnableClientState('VERTEX_ARRAY')");
  for (auto _ : state) {
    std::vector<double> empties;
    std::vector<Measured> measured(std::size(rows));
    for (int round = 0; round < kRounds; ++round) {
      empties.push_back(lua_ns(L, "empty(1, 2, 3)"));
      for (size_t i = 0; i < std::size(rows); ++i) {
        glLoadIdentity();
        measured[i].lua.push_back(lua_ns(L, rows[i].lua));
        glLoadIdentity();
        measured[i].cxx.push_back(cxx_ns(rows[i].cxx));
      }
    }
    double empty = median(empties);
    // The binding's cost (Lua to C, argument tests, name lookup) in ns and in empty calls,
    // where the two sides' rounds lie apart; "within noise" where they overlap.
    std::printf("\nmedians of %d rounds, each the fastest of %d loops of %d calls\n", kRounds, kTries, kCalls);
    std::printf("%-52s %9s %9s %8s %13s %13s\n", "call", "Lua ns", "C++ ns", "Lua/C++", "binding ns",
                "binding/empty");
    std::printf("%-52s %9.1f\n", "empty C function from Lua", empty);
    for (size_t i = 0; i < std::size(rows); ++i) {
      Measured const& m = measured[i];
      double lua = median(m.lua), cxx = median(m.cxx);
      std::printf("%-52s %9.1f %9.1f %7.2fx %13s %13s\n", rows[i].lua, lua, cxx, lua / cxx, cost_column(m, 1).c_str(),
                  cost_column(m, empty).c_str());
      state.counters[std::string(rows[i].lua) + " Lua/C++"] = lua / cxx;
    }
    state.counters["empty ns"] = empty;
  }
  lua_close(L);
}

BENCHMARK(BM_GlBindingPerCall)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
