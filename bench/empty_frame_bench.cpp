// What one pass of the engine's frame loop costs with a game that draws nothing, beside a
// bare SDL2 + OpenGL loop doing the same work (poll events, clear colour, depth and
// stencil, keep a copy of the finished frame for screenshots as the engine's window does,
// swap) on the same 1024 x 768 window with its 24/8 depth-stencil buffer, in the same
// process. The engine runs for real (zemble_init, in a fresh working directory with an
// empty game); its UI_Loop calls back into this file through LuaJIT's FFI, which times
// rounds of engine passes and runs rounds of bare frames on the engine's own window
// between them. The bare loop without the copy shows what the copy itself costs: the
// front buffer reads back black on llvmpipe, so screenshots need it.
// Run under a display, see README.md.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vorn/window.h"
#include "vorn/window_internal.h"
#include "zemble/core.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWarmupPasses = 60;
constexpr int kFramesPerRound = 100;
constexpr int kRounds = 7;
constexpr double kTarget = 1.15;

char const* const kEmptyGame = R"(
local ffi = require("ffi")
ffi.cdef("int empty_frame_bench_pass(void);")
local bench = ffi.C
function UI_Loop(dt) if bench.empty_frame_bench_pass() ~= 0 then TriggerExit() end end
function gcstep() end
function render() end
function UI_Key() end
function fuckshit() return "" end
function de_fuckshit() end
)";

struct Rounds {
  int passes = 0;
  Clock::time_point round_start;
  std::vector<double> engine_ms, bare_ms, keeping_ms;
} rounds;

double ms_since(Clock::time_point start, int frames) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
}

// Milliseconds per frame of the plain loop on the window the engine made current; with
// `keep`, it also keeps each finished frame as the engine's window does.
double bare_frames(int frames, bool keep) {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(window, &width, &height);
  auto start = Clock::now();
  for (int i = 0; i < frames; ++i) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (keep) vorn_detail::keepShownFrame(width, height);
    SDL_GL_SwapWindow(window);
  }
  return ms_since(start, frames);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A working directory holding the empty game, the engine's wrap.lua and the font.
bool make_game_directory(fs::path const& dir) {
  fs::path source(LUMEN_SOURCE_DIR);
  std::error_code error;
  fs::create_directories(dir / "data", error);
  fs::create_directories(dir / "zemble", error);
  fs::copy_file(source / "zemble" / "wrap.lua", dir / "zemble" / "wrap.lua", fs::copy_options::overwrite_existing,
                error);
  if (error) return false;
  fs::copy_file(source / "Corvine.ttf", dir / "Corvine.ttf", fs::copy_options::overwrite_existing, error);
  if (error) return false;
  std::ofstream(dir / "data" / "stage.lua") << kEmptyGame;
  return true;
}

}  // namespace

// Called by the empty game's UI_Loop once per engine pass; non-zero ends the game.
extern "C" int empty_frame_bench_pass() {
  int pass = ++rounds.passes - kWarmupPasses;
  if (pass == 0) rounds.round_start = Clock::now();
  if (pass <= 0 || pass % kFramesPerRound != 0) return 0;
  rounds.engine_ms.push_back(ms_since(rounds.round_start, kFramesPerRound));
  rounds.bare_ms.push_back(bare_frames(kFramesPerRound, false));
  rounds.keeping_ms.push_back(bare_frames(kFramesPerRound, true));
  rounds.round_start = Clock::now();
  return static_cast<int>(rounds.engine_ms.size()) >= kRounds;
}

namespace {

void BM_EmptyFrame(benchmark::State& state) {
  fs::path dir = fs::temp_directory_path() / ("empty_frame_bench." + std::to_string(getpid()));
  if (!make_game_directory(dir)) return state.SkipWithError("cannot make the game directory (is Corvine.ttf set up?)");
  fs::path back = fs::current_path();
  for (auto _ : state) {
    window()->Destroy();  // the engine makes its own window
    fs::current_path(dir);
    char const* argv[] = {"benchmarks", "--noreport", nullptr};
    zemble_init("Lumen Drift", "Corvine.ttf", 1024, 768, 2, argv);
    fs::current_path(back);
  }
  std::error_code error;
  fs::remove_all(dir, error);
  if (rounds.engine_ms.size() < static_cast<size_t>(kRounds)) return state.SkipWithError("the engine stopped early");
  std::vector<double> ratios, copy_ratios;
  for (size_t i = 0; i < rounds.engine_ms.size(); ++i) {
    ratios.push_back(rounds.engine_ms[i] / rounds.keeping_ms[i]);
    copy_ratios.push_back(rounds.keeping_ms[i] / rounds.bare_ms[i]);
  }
  double ratio = median(ratios), copy_ratio = median(copy_ratios);
  std::printf("\nempty frame, 1024 x 768, 24/8 depth-stencil, %d interleaved rounds of %d frames:\n", kRounds,
              kFramesPerRound);
  std::printf("  engine pass %.3f ms, bare SDL2 + OpenGL loop keeping each frame for screenshots %.3f ms (medians)\n",
              median(rounds.engine_ms), median(rounds.keeping_ms));
  std::printf("  ratio %.2fx (rounds %.2fx .. %.2fx), target %.2fx: %s\n", ratio,
              *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
              kTarget, ratio <= kTarget ? "met" : "NOT MET");
  std::printf("  the copy itself: the bare loop without it %.3f ms, with it %.2fx that (rounds %.2fx .. %.2fx)\n",
              median(rounds.bare_ms), copy_ratio, *std::min_element(copy_ratios.begin(), copy_ratios.end()),
              *std::max_element(copy_ratios.begin(), copy_ratios.end()));
  state.counters["ratio"] = ratio;
  state.counters["copy ratio"] = copy_ratio;
  state.counters["engine ms"] = median(rounds.engine_ms);
  state.counters["bare keeping ms"] = median(rounds.keeping_ms);
  state.counters["bare ms"] = median(rounds.bare_ms);
}

BENCHMARK(BM_EmptyFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
