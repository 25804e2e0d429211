// What keeping each shown frame for screenshots costs the frame, beside the frame's own
// clear, and what reading the kept frame back costs a screenshot. Run under a display:
//   cmake --build build --target benchmarks && xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/benchmarks
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <vector>

#include "vorn/shown_frame.h"
#include "vorn/window.h"
#include "vorn/window_internal.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

bool openWindow() {
  static bool opened = window()->Create(kWidth, kHeight, false, VornWindowSettings{0, false, 24, 8, 4.f / 3, 3.f / 4});
  return opened;
}

void clearFrame() {
  glClearColor(0.2f, 0.4f, 0.6f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

void BM_FrameClearOnly(benchmark::State& state) {
  if (!openWindow()) return state.SkipWithError("no OpenGL window (run under a display)");
  for (auto _ : state) {
    clearFrame();
    glFinish();
  }
}
BENCHMARK(BM_FrameClearOnly)->Unit(benchmark::kMillisecond);

void BM_FrameClearAndKeep(benchmark::State& state) {
  if (!openWindow()) return state.SkipWithError("no OpenGL window (run under a display)");
  for (auto _ : state) {
    clearFrame();
    vorn_detail::keepShownFrame(kWidth, kHeight);
    glFinish();
  }
}
BENCHMARK(BM_FrameClearAndKeep)->Unit(benchmark::kMillisecond);

void BM_ReadKeptFrame(benchmark::State& state) {
  if (!openWindow()) return state.SkipWithError("no OpenGL window (run under a display)");
  std::vector<unsigned char> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
  clearFrame();
  vorn_detail::keepShownFrame(kWidth, kHeight);
  for (auto _ : state) benchmark::DoNotOptimize(ReadShownFrame(kWidth, kHeight, rgba.data()));
}
BENCHMARK(BM_ReadKeptFrame)->Unit(benchmark::kMillisecond);

}  // namespace
