// The performance bar's scopes, their recording, and the bar's geometry on screen.
#include <gtest/gtest.h>

#include <cstdio>

#include "drawing_fixture.h"
#include "vorn/log.h"
#include "zemble/perfbar.h"

namespace {

void toStderr(std::string const& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

class PerfbarTest : public DrawingTest {
 protected:
  // The bar reads the test's clock, which moves only when a test moves it.
  void SetUp() override {
    DrawingTest::SetUp();
    framework_clock_ = perf_clock;
    perf_clock = [] { return now_; };
    now_ = 5000000;
    startPerformanceBar();
    start_ = static_cast<float>(now_);
  }
  void TearDown() override {
    perf_clock = framework_clock_;
    DrawingTest::TearDown();
  }
  // A chunk from `from` to `to` microseconds after the recording started.
  void addChunk(float from, float to, float r, float g, float b, int depth) {
    perf_chunks.push_back({start_ + from, start_ + to, r, g, b, depth});
  }
  // A pixel by its relative position on the target.
  static Rgba at(Picture const& p, float x, float y) {
    return p.At(static_cast<int>(x * kWidth), static_cast<int>(y * kHeight));
  }
  static int64_t now_;
  int64_t (*framework_clock_)() = nullptr;
  float start_ = 0;
};

int64_t PerfbarTest::now_ = 0;

TEST_F(PerfbarTest, ScopesRecordTheirDepthAndCloseInnermostFirst) {
  {
    PerfStack outer(1, 0, 0);
    EXPECT_EQ(1u, pstack.size());
    {
      PerfStack inner(0, 1, 0);
      EXPECT_EQ(2u, pstack.size());
    }
    PerfBarManager script(0, 0, 1);
    script.Destroy();
    script.Destroy();  // a second Destroy does nothing
  }
  ASSERT_EQ(3u, perf_chunks.size());
  EXPECT_EQ(1, perf_chunks[0].depth);
  EXPECT_FLOAT_EQ(1, perf_chunks[0].g);
  EXPECT_EQ(1, perf_chunks[1].depth);
  EXPECT_FLOAT_EQ(1, perf_chunks[1].b);
  EXPECT_EQ(0, perf_chunks[2].depth);
  EXPECT_LE(perf_chunks[2].start, perf_chunks[0].start);
  EXPECT_GE(perf_chunks[2].end, perf_chunks[1].end);
  EXPECT_TRUE(pstack.empty());
  startPerformanceBar();
  EXPECT_TRUE(perf_chunks.empty());
}

TEST_F(PerfbarTest, ClosingOutOfOrderFailsTheCheck) {
  EXPECT_EXIT(
      {
        LogToFunction(toStderr, false);
        PerfBarManager outer(1, 0, 0);
        PerfBarManager inner(0, 1, 0);
        outer.Destroy();
      },
      ::testing::ExitedWithCode(255), "Error at zemble/perfbar.cpp:[0-9]+ - pstack.top\\(\\).first == this");
}

TEST_F(PerfbarTest, AnOpenScopeFailsTheNextStartOrDraw) {
  for (bool enabled : {false, true}) {
    EXPECT_EXIT(
        {
          LogToFunction(toStderr, false);
          set_perfbar(enabled);
          new PerfBarManager(1, 1, 1);  // dropped without Destroy
          Perfbar bar;
          bar.Render();
        },
        ::testing::ExitedWithCode(255), "Error at zemble/perfbar.cpp:[0-9]+ - pstack.empty\\(\\)")
        << enabled;
  }
}

TEST_F(PerfbarTest, WithNothingRecordedOnlyTheMarkIsDrawn) {
  drawPerformanceBar();
  Picture p = Read();
  Rgba mark = at(p, 0.995f, 0.862f);
  EXPECT_EQ(255, mark.r);
  EXPECT_EQ(255, mark.b);
  EXPECT_TRUE(p.IsBlack(0, 0, static_cast<int>(0.989f * kWidth), kHeight));
  EXPECT_TRUE(p.IsBlack(0, 0, kWidth, static_cast<int>(0.856f * kHeight)));
}

TEST_F(PerfbarTest, ChunksFillTheirDepthsColumnAndTheMarkReachesPastTheDeepest) {
  addChunk(0, 16666.67f, 0, 0, 1, 0);     // one frame at 60 per second
  addChunk(1000, 5000, 1, 1, 0, 1);       // a nested scope
  drawPerformanceBar();
  Picture p = Read();
  // Depth 0: x 0.981 to 0.99, from the top down to 6/7.
  EXPECT_EQ(255, at(p, 0.985f, 0.01f).b);
  EXPECT_EQ(255, at(p, 0.985f, 0.84f).b);
  EXPECT_EQ(0, at(p, 0.985f, 0.9f).b);
  EXPECT_EQ(0, at(p, 0.995f, 0.5f).b);
  // Depth 1: x 0.971 to 0.98, from 1 ms to 5 ms.
  EXPECT_EQ(255, at(p, 0.975f, 0.15f).r);
  EXPECT_EQ(0, at(p, 0.975f, 0.03f).r);
  EXPECT_EQ(0, at(p, 0.975f, 0.3f).r);
  EXPECT_EQ(0, at(p, 0.965f, 0.15f).r);
  // The white mark at 6/7 from 0.97 to the right edge.
  for (float x : {0.972f, 0.985f, 0.999f}) {
    Rgba mark = at(p, x, 0.862f);
    EXPECT_TRUE(mark.r == 255 && mark.g == 255 && mark.b == 255) << x;
  }
  EXPECT_EQ(0, at(p, 0.96f, 0.862f).g);
}

TEST_F(PerfbarTest, TheBarDrawsOnlyWhenEnabledButRecordsEitherWay) {
  Perfbar bar;
  addChunk(0, 16666.67f, 0, 1, 0, 0);
  set_perfbar(false);
  now_ += 8000;  // a frame of 8 ms
  bar.Render();
  EXPECT_TRUE(Read().IsBlack(0, 0, kWidth, kHeight));
  EXPECT_TRUE(perf_chunks.empty()) << "the recording restarts at every draw";

  start_ = static_cast<float>(now_);  // where the draw restarted it
  addChunk(0, 16666.67f, 0, 1, 0, 0);
  set_perfbar(true);
  PrepareFrameState(kWidth, kHeight);
  bar.Render();
  EXPECT_EQ(255, at(Read(), 0.985f, 0.5f).g);
  set_perfbar(false);
}

}  // namespace
