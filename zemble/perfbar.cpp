// The performance bar's scopes, its recording and its drawing.
#include "zemble/perfbar.h"

#include <GL/gl.h>

#include <algorithm>

#include "vorn/draw_state.h"
#include "vorn/system.h"
#include "zemble/debug.h"

std::stack<std::pair<PerfStack*, PerfChunk>, std::deque<std::pair<PerfStack*, PerfChunk>>> pstack;
std::vector<PerfChunk> perf_chunks;
bool perfbar_enabled = false;

namespace {

int64_t frameworkClock() { return system()->GetTimeMicro(); }

}  // namespace

int64_t (*perf_clock)() = frameworkClock;

namespace {

float start = 0;  // clock reading of the last startPerformanceBar

// 1/60 second spans 6/7 of the window's height.
float const kHeightPerMicro = 5.1428575e-5f;

float clockNow() { return static_cast<float>(perf_clock()); }

// Right edge of the column of a nesting depth; columns are 0.009 wide, 0.001 apart.
float columnRight(int depth) { return 0.99f + (-0.01f * static_cast<float>(depth)); }

// Only emits four vertices; the caller must already be inside glBegin(GL_QUADS).
void quad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
  glVertex2f(x1, y1);
  glVertex2f(x2, y2);
  glVertex2f(x3, y3);
  glVertex2f(x4, y4);
}

}  // namespace

PerfStack::PerfStack(float r, float g, float b) {
  // The depth is the number of scopes already open, so an outermost scope gets depth 0 and the
  // column at 0.99.
  PerfChunk chunk{clockNow(), 0, r, g, b, static_cast<int>(pstack.size())};
  pstack.push(std::make_pair(this, chunk));
}

PerfStack::~PerfStack() {
  // Fails unless this scope is the innermost one still open.
  CHECK(pstack.top().first == this);
  PerfChunk chunk = pstack.top().second;
  pstack.pop();
  chunk.end = clockNow();
  perf_chunks.push_back(chunk);
}

void startPerformanceBar() {
  CHECK(pstack.empty());
  perf_chunks.clear();
  start = clockNow();
}

void drawPerformanceBar() {
  CHECK(pstack.empty());
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // x runs from 0 to 1 left to right and y from 0 at the top, so later times lie lower.
  glOrtho(0, 1, 1, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_TEXTURE_2D);
  FlatDrawScope flat;  // whatever else a script's drawing left, the bar looks the same
  glBegin(GL_QUADS);
  int deepest = 0;
  for (PerfChunk const& chunk : perf_chunks) {
    float right = columnRight(chunk.depth);
    float left = right - 0.009f;
    // Example: a chunk that opened 5000 µs after start has its top at about 0.257.
    float top = kHeightPerMicro * (chunk.start - start);
    float bottom = kHeightPerMicro * (chunk.end - start);
    glColor3f(chunk.r, chunk.g, chunk.b);
    quad(right, top, left, top, left, bottom, right, bottom);
    // One past the deepest depth, so the mark spans every drawn column.
    deepest = std::max(deepest, chunk.depth + 1);
  }
  glColor3f(1, 1, 1);
  float mark_left = columnRight(deepest);
  // The white mark lies at 16667 µs × kHeightPerMicro ≈ 0.857 and is 0.009 tall. With depth 2
  // deepest, it reaches left to 0.97.
  quad(1, 0.85714287f, 1, 0.86614287f, mark_left, 0.86614287f, mark_left, 0.85714287f);
  glEnd();
}

void set_perfbar(bool enabled) { perfbar_enabled = enabled; }

void Perfbar::Render() const {
  if (perfbar_enabled) drawPerformanceBar();
  // Drawing comes first, so the bar shows what was recorded between two Render calls.
  startPerformanceBar();
}

PerfBarManager::PerfBarManager(float r, float g, float b) : perf_stack(new PerfStack(r, g, b)) {}

void PerfBarManager::Destroy() {
  // Deleting the scope closes it, and the destructor requires it to be innermost.
  if (perf_stack) delete perf_stack;
  perf_stack = nullptr;
}
