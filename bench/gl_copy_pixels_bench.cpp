// What gl.CopyPixels costs for a source that reaches far past the window, from a start
// before it and compiled into a list, beside a copy of the window itself at the same zoom,
// in the same process, with each ratio's target. Run under a display (xvfb-run), see
// README.md.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <GL/glext.h>

#include "bench/gl_bench_state.h"
#include "vorn/window.h"
#include "zemble/gl_common.h"

extern "C" {
#include <lualib.h>
}

namespace {

constexpr int kWidth = 1024, kHeight = 768;  // the game's window, unless another benchmark opened one
constexpr int kTries = 5;                     // each figure the fastest of these
constexpr int kRounds = 5;

// Milliseconds of `copy` (a Lua chunk) and the glFinish after it, from the raster position
// (x, y) in the window.
double copy_ms(lua_State* L, std::string const& copy, float x, float y) {
  double best = 1e300;
  for (int t = 0; t < kTries; ++t) {
    glWindowPos2f(x, y);
    if (luaL_loadstring(L, copy.c_str())) return -1;
    auto start = std::chrono::steady_clock::now();
    lua_call(L, 0, 0);
    glFinish();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best * 1e3;
}

struct Row {
  char const* work;
  float zoom;
  float raster;      // x and y, where the work's copy starts; the window's copy starts at 0, 0
  char const* copy;  // a chunk run as one call, beside the window-sized copy at the same zoom
  double target;
};

// A source from 16384 before the window lands in it from 16384 times the zoom before it;
// from (0, 0) it lands past the window, and nothing of it is drawn.
Row const rows[] = {
    {"from -16384, -16384, 1e9 x 1e9", 1, -16384, "gl.CopyPixels(-16384, -16384, 1e9, 1e9, 'COLOR')", 1.5},
    // zoomed by the binding: read, picked and drawn again
    {"from -16384, -16384, 1e9 x 1e9", 2.5, -40960, "gl.CopyPixels(-16384, -16384, 1e9, 1e9, 'COLOR')", 4},
    {"from -16384, -16384, 1e9 x 1e9", 2.5, 0, "gl.CopyPixels(-16384, -16384, 1e9, 1e9, 'COLOR')", 1.5},
    {"a list of a copy from 0, 0, 1e9 x 1e9", 1, 0, "gl.CallList(1)", 1.5},
    {"a list of a copy from 0, 0, 1e9 x 1e9", 2.5, 0, "gl.CallList(1)", 1.5},
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_GlCopyPixelsWindowBound(benchmark::State& state) {
  static bool opened =
      window()->Create(kWidth, kHeight, false, VornWindowSettings{0, false, 24, 8, 4.f / 3, 3.f / 4});
  if (!opened) return state.SkipWithError("no OpenGL window (run under a display)");
  lua_State* L = NewGlState();
  luaL_dostring(L, "gl.NewList(1, 'COMPILE') gl.CopyPixels(0, 0, 1e9, 1e9, 'COLOR') gl.EndList()");
  int width = 0, height = 0;
  GetCurrentDrawableSize(&width, &height);
  std::string whole_window = "gl.CopyPixels(0, 0, " + std::to_string(width) + ", " + std::to_string(height) + ", 'COLOR')";
  for (auto _ : state) {
    std::printf("\nin a window of %d x %d\n", width, height);
    std::printf("%-38s %5s %-7s %9s %9s %8s %7s\n", "work", "zoom", "raster", "work ms", "window ms", "median",
                "target");
    for (Row const& row : rows) {
      std::string zoom = "gl.PixelZoom(" + std::to_string(row.zoom) + ", " + std::to_string(row.zoom) + ") ";
      std::vector<double> ratios, works, windows;
      for (int round = 0; round < kRounds; ++round) {
        double work = copy_ms(L, zoom + row.copy, row.raster, row.raster);
        double whole = copy_ms(L, zoom + whole_window, 0, 0);
        works.push_back(work);
        windows.push_back(whole);
        ratios.push_back(work / whole);
      }
      double m = median(ratios);
      std::printf("%-38s %5.1f %-7.0f %9.2f %9.2f %7.2fx %6.2fx %s\n", row.work, row.zoom, row.raster, median(works),
                  median(windows), m, row.target, m <= row.target ? "met" : "NOT MET");
      state.counters[std::string(row.work) + " zoom " + std::to_string(row.zoom) + " from " +
                     std::to_string(row.raster) + " ratio"] = m;
    }
  }
  luaL_dostring(L, "gl.PixelZoom(1, 1) gl.DeleteLists(1, 1)");
  lua_close(L);
}

BENCHMARK(BM_GlCopyPixelsWindowBound)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
