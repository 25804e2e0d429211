// The engine's texts and faders in `world`: placement in the virtual space, depth, text
// changes, opacity and leaving `world`.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "vorn/log.h"
#include "zemble/core.h"
#include "zemble/core_frames.h"

namespace {

// Every line the engine logs during a test is appended here. SetUp clears it before routing the
// log sink to keepLine, so a test can check both the exact lines logged and that none were.
std::vector<std::string> logged;
void keepLine(std::string const& line) { logged.push_back(line); }

class EngineFrameTest : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    gGuiTextStyle.font = LoadTestFont();
    // Each test gets a new `world`. Frames built in the test body attach to it, as GetChildCount
    // shows when a Text is made and deleted.
    world = new TableauFrame;
    logged.clear();
    LogToFunction(keepLine, false);
  }
  void TearDown() override {
    // The sink is detached before `world` is deleted, so nothing logged during teardown reaches
    // `logged` or keepLine.
    LogToFunction(nullptr, true);
    delete world;
    world = nullptr;
    DrawingTest::TearDown();
  }
  // Where a frame sits in `world`.
  struct Placement {
    float x, y;
    int depth;
  };
  template <class T>
  Placement placementOf(Destroyable<T> const& frame, TableauFrame::ListId id) {
    Placement p{};
    EXPECT_TRUE(world->GetPlacement(id, &p.x, &p.y, &p.depth));
    return p;
  }
};

// Lets a test see a frame's handle in `world`.
class ProbedText : public Text {
 public:
  using Text::Text;
  TableauFrame::ListId id() const { return tableau_id; }
};

class OutlinedFader : public Fader {
 public:
  // Starts with the outline on, so the SetOpacity test can show that the call clears it.
  OutlinedFader() { outline_ = true; }
  bool outlined() const { return outline_; }
  Color color() const { return color_; }
};

TEST_F(EngineFrameTest, TextStartsCentredAtDepthZeroAndMovesInTheVirtualSpace) {
  ProbedText text("hello");
  Placement start = placementOf(text, text.id());
  EXPECT_FLOAT_EQ(0.5f, start.x);
  EXPECT_FLOAT_EQ(0.5f, start.y);
  EXPECT_EQ(0, start.depth);
  struct Case {
    float x, y, want_x, want_y;
  } const cases[] = {{320, 240, 0.5f, 0.5f}, {640, 0, 1, 0}, {-64, 960, -0.1f, 2}};
  for (Case const& c : cases) {
    text.ScaledMove(c.x, c.y);
    Placement p = placementOf(text, text.id());
    EXPECT_FLOAT_EQ(c.want_x, p.x) << c.x;
    EXPECT_FLOAT_EQ(c.want_y, p.y) << c.y;
  }
  // Depths far outside a small range, and negative ones, are stored exactly as given.
  for (int depth : {-7, 100001, 3}) {
    text.SetLayer(depth);
    EXPECT_EQ(depth, placementOf(text, text.id()).depth);
  }
}

TEST_F(EngineFrameTest, TextMovedToNoNumberOrPastTheIntRangeDrawsNothing) {
  float const inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float x, y;
  } const cases[] = {
      {inf, nan}, {nan, 240}, {320, -inf}, {1e30f, -1e30f},
      {8589934592.0f, 240},  // 2^32 pixels of this world to the right, which an int wraps to 0
  };
  for (Case const& c : cases) {
    // A new Text for each case, so an earlier case's move cannot hide a failure in a later one.
    Text text("\xe2\x96\x88\xe2\x96\x88");
    text.ScaledMove(c.x, c.y);
    Draw(world);
    EXPECT_TRUE(Read().IsBlack(0, 0, kWidth, kHeight)) << c.x << "," << c.y;
  }
}

TEST_F(EngineFrameTest, TextIsWhiteAndMarkedForMeasuringOnlyWhenItChanges) {
  Text text("same");
  // The constructor counts as the first change, so the dirty count starts at 1. Setting the same
  // text again leaves it at 1; setting the empty text raises it to 2.
  EXPECT_EQ(std::string("\1Cffffffff\1same"), text.GetText());
  EXPECT_EQ(1, text.GetDirtyCount());
  text.WrappedText("same");
  EXPECT_EQ(1, text.GetDirtyCount());
  text.WrappedText("");
  EXPECT_EQ(std::string("\1Cffffffff\1"), text.GetText());
  EXPECT_EQ(2, text.GetDirtyCount());
}

TEST_F(EngineFrameTest, TextDrawsCentredInWorldAndLeavesOnDestruction) {
  Text* text = new Text("\xe2\x96\x88\xe2\x96\x88");
  Draw(world);
  Picture shown = Read();
  // Full green at the centre shows the text was drawn centred in `world`.
  EXPECT_EQ(255, shown.At(kWidth / 2, kHeight / 2).g);
  EXPECT_EQ(1u, world->GetChildCount());
  delete text;
  // Deleting the text logs exactly one line and detaches it from `world`.
  EXPECT_EQ(std::vector<std::string>{"Obliterating text"}, logged);
  EXPECT_EQ(0u, world->GetChildCount());
  Draw(world);
  EXPECT_TRUE(Read().IsBlack(0, 0, kWidth, kHeight));
}

TEST_F(EngineFrameTest, FaderIsClearThenBlackensAtItsOpacity) {
  Text text("\xe2\x96\x88\xe2\x96\x88");
  Fader fader;
  // Depth 1 puts the fader above the text at depth 0.
  fader.SetLayer(1);
  Draw(world);
  EXPECT_EQ(255, Read().At(kWidth / 2, kHeight / 2).r) << "a new fader is transparent";
  struct Case {
    float opacity;
    int want;
  } const cases[] = {{1, 0}, {0.5f, 128}, {0, 255}};
  for (Case const& c : cases) {
    fader.SetOpacity(c.opacity);
    Draw(world);
    EXPECT_NEAR(c.want, Read().At(kWidth / 2, kHeight / 2).r, 2) << c.opacity;
  }
  // At depth -1 the fader is drawn under the text, so even full opacity leaves the text's pixel
  // unchanged.
  fader.SetLayer(-1);
  fader.SetOpacity(1);
  Draw(world);
  EXPECT_EQ(255, Read().At(kWidth / 2, kHeight / 2).r) << "the text is above the fader now";
  EXPECT_TRUE(logged.empty());
}

TEST_F(EngineFrameTest, SetOpacityDropsTheOutlineAndRemeasures) {
  OutlinedFader fader;
  int dirty = fader.GetDirtyCount();
  fader.SetOpacity(0.25f);
  EXPECT_EQ(dirty + 1, fader.GetDirtyCount());
  EXPECT_FALSE(fader.outlined());
  EXPECT_FLOAT_EQ(0.25f, fader.color().a);
  EXPECT_FLOAT_EQ(0, fader.color().r);
  // The second call stores alpha 2 but does not raise the dirty count again; only the first call,
  // which also dropped the outline, remeasures.
  fader.SetOpacity(2);  // not clamped
  EXPECT_EQ(dirty + 1, fader.GetDirtyCount());
  EXPECT_FLOAT_EQ(2, fader.color().a);
}

}  // namespace
