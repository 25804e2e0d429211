// The performance bar: nested timing scopes, the intervals they record, and the frame
// that draws the last frame's intervals over the right edge of the window.
#pragma once

#include <cstdint>
#include <deque>
#include <stack>
#include <utility>
#include <vector>

#include "vorn/frame.h"

// One closed interval: clock readings in microseconds, the scope's colour, and how many
// scopes were open when it opened.
struct PerfChunk {
  float start, end;
  float r, g, b;
  int depth;
};

// A timing scope: opens on construction, closes on destruction. Scopes must close in the
// reverse order of opening.
class PerfStack {
 public:
  PerfStack(float r, float g, float b);
  ~PerfStack();
  PerfStack(PerfStack const&) = delete;
  PerfStack& operator=(PerfStack const&) = delete;
};

// The open scopes, innermost on top, each with its chunk still being timed.
extern std::stack<std::pair<PerfStack*, PerfChunk>, std::deque<std::pair<PerfStack*, PerfChunk>>> pstack;
// The intervals closed since the last startPerformanceBar, in closing order.
extern std::vector<PerfChunk> perf_chunks;
extern bool perfbar_enabled;
// The clock that scopes and recordings read, in microseconds: the framework's
// GetTimeMicro. Tests put in a clock of their own to place the bars themselves.
extern int64_t (*perf_clock)();

// Starts a new recording; no scope may be open.
void startPerformanceBar();
// Draws the recorded intervals and the 1/60 second mark; no scope may be open.
void drawPerformanceBar();
// Shows or hides the bar; the recording goes on either way.
void set_perfbar(bool enabled);

// The frame that draws the bar (when enabled) and starts the next recording.
class Perfbar : public VornFrame {
 public:
  void Render() const override;
};

// A scope that scripts open and close themselves.
class PerfBarManager {
 public:
  PerfBarManager(float r, float g, float b);
  // Closes the scope; a second call does nothing.
  void Destroy();

 private:
  PerfStack* perf_stack;
};
