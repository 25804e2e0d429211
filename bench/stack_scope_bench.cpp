// What the room checks of the attribute and model-view stacks, and the query that makes
// OpenGL take in held-back current values before each attribute push, add to the
// framework's own text and box draws in the usual case, a stack with room. The draws
// before them made the same OpenGL calls but for these queries, so the baseline is the
// draws' time less the queries' own: rounds of draws (a 20-character text and a box, as a
// frame draws them) and rounds of the queries those draws make interleave in one process,
// on one window.
// Run under a display, see README.md.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "vorn/font.h"
#include "vorn/frame.h"
#include "vorn/input_stream.h"
#include "vorn/stack_scope.h"
#include "vorn/style.h"
#include "vorn/text.h"
#include "vorn/window.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kDrawsPerRound = 2000;
constexpr int kRounds = 9;
constexpr double kTarget = 1.01;

bool openWindow() {
  static bool opened = window()->Create(kWidth, kHeight, false, VornWindowSettings{0, false, 24, 8, 4.f / 3, 3.f / 4});
  return opened;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Nanoseconds per repetition of `work`, with OpenGL's queue drained at both ends.
template <class Work>
double timeRound(Work work) {
  glFinish();
  Clock::time_point start = Clock::now();
  for (int i = 0; i < kDrawsPerRound; ++i) work();
  glFinish();
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kDrawsPerRound;
}

void BM_FrameDrawStackChecks(benchmark::State& state) {
  if (!openWindow()) return state.SkipWithError("no OpenGL window (run under a display)");
  TextStyle style;
  style.font = Font::Load(InputStream("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  if (!style.font) return state.SkipWithError("no DejaVu Sans font");
  style.size = 16;
  style.color = Color(1, 1, 1, 1);
  TextFrame text("line 042 frame 00017", style);
  text.EnsureSize();
  text.SetPosition(100, 100, 0, 0, kWidth, kHeight);
  SolidBoxFrame box(nullptr, false, Color(0, 0, 0, 0.5f));
  box.SetPosition(0, 0, 200, 200, 400, 300);
  PrepareFrameState(kWidth, kHeight);
  auto draws = [&] {
    text.Render();
    box.Render();
  };
  // A text checks the attribute stack (its flat state) and the model-view stack (its
  // place); a box the attribute stack. Each pushes its flat state after the query.
  auto checks = [] {
    benchmark::DoNotOptimize(OnAttributeStack::HasRoom());
    TakeInCurrentValues();
    benchmark::DoNotOptimize(ModelViewMatrix::HasRoom());
    benchmark::DoNotOptimize(OnAttributeStack::HasRoom());
    TakeInCurrentValues();
  };
  std::vector<double> draw_ns, check_ns, ratios;
  for (auto _ : state) {
    draws();  // glyphs rasterised and uploaded before the timing
    for (int round = 0; round < kRounds; ++round) {
      draw_ns.push_back(timeRound(draws));
      check_ns.push_back(timeRound(checks));
      ratios.push_back(draw_ns.back() / (draw_ns.back() - check_ns.back()));
    }
  }
  double draw = median(draw_ns), check = median(check_ns), ratio = median(ratios);
  std::printf("\na text and a box drawn as a frame draws them, %d interleaved rounds of %d:\n", kRounds,
              kDrawsPerRound);
  std::printf("  draws %.0f ns, of which the stack room checks and flushes %.0f ns (medians)\n", draw, check);
  std::printf("  ratio to the same draws without them %.4fx (rounds %.4fx .. %.4fx), target %.2fx: %s\n", ratio,
              *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
              kTarget, ratio <= kTarget ? "met" : "NOT MET");
  state.counters["draw ns"] = draw;
  state.counters["check ns"] = check;
  state.counters["ratio"] = ratio;
}
BENCHMARK(BM_FrameDrawStackChecks)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
