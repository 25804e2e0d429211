// The tableau's placement and depth order, solid boxes, and the state reset between frames.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "drawing_fixture.h"
#include "vorn/frame.h"

namespace {

// A frame of a fixed size that fills itself with one colour.
class Block : public VornFrame {
 public:
  Block(int w, int h, Color c) : color_(c) { UpdateSize(w, h); }
  void Render() const override {
    glColor4f(color_.r, color_.g, color_.b, color_.a);
    glRectf(GetX(), GetY(), GetX() + GetWidth(), GetY() + GetHeight());
  }
  void RecomputeSize() override {}

 private:
  Color color_;
};

// A frame that leaves behind as much odd OpenGL state as it can.
class Vandal : public VornFrame {
 public:
  void Render() const override {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(500, 500, 0);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glDisable(GL_BLEND);
    glColor4f(1, 0, 0, 1);
    glEnable(GL_TEXTURE_2D);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  }
};

Color const kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kBlue(0, 0, 1, 1);

using TableauTest = DrawingTest;

TEST_F(TableauTest, PlacesChildrenByRelativePositionAndJustification) {
  TableauFrame tableau;
  struct Case {
    float x, y, jx, jy;
    int want_x, want_y;
  } const cases[] = {
      {0.5f, 0.5f, 0.5f, 0.5f, 160 - 10, 120 - 5},  // centred
      {0, 0, 0, 0, 0, 0},                           // top-left corner to top-left corner
      {1, 1, 1, 1, 320 - 20, 240 - 10},             // bottom-right to bottom-right
      {1, 0, 0.5f, 0.5f, 320 - 10, -5},             // centred on the top-right corner
      {-0.1f, 2, 0, 0, -32, 480},                   // outside the tableau, unclamped
      {6250000, -6250000, 0, 0, 2000000000, -1500000000},  // far out, still in the int range
  };
  std::vector<Block*> blocks;
  for (Case const& c : cases) {
    blocks.push_back(new Block(20, 10, kRed));
    tableau.AddChild(blocks.back(), c.x, c.y, c.jx, c.jy, 0);
  }
  tableau.SetPosition(0, 0, 0, 0, kWidth, kHeight);
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(cases[i].want_x, blocks[i]->GetX()) << "case " << i;
    EXPECT_EQ(cases[i].want_y, blocks[i]->GetY()) << "case " << i;
  }
}

TEST_F(TableauTest, PlacesThatAreNoNumberOrBeyondTheIntRangeAreOffScreen) {
  float const inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float x, y;
  } const cases[] = {
      {inf, nan}, {nan, 0.5f}, {0.5f, -inf}, {1e30f, -1e30f},
      {13421773, 0.5f},  // 2^32 pixels to the right, which an int would wrap to the left edge
  };
  TableauFrame tableau;
  std::vector<Block*> blocks;
  for (Case const& c : cases) {
    blocks.push_back(new Block(20, 10, kRed));
    tableau.AddChild(blocks.back(), c.x, c.y, 0.5f, 0.5f, 0);
  }
  Draw(&tableau);
  EXPECT_TRUE(Read().IsBlack(0, 0, kWidth, kHeight));
  for (size_t i = 0; i < blocks.size(); ++i) {
    Block const& b = *blocks[i];
    bool outside = b.GetX() + b.GetWidth() <= 0 || b.GetX() >= kWidth || b.GetY() + b.GetHeight() <= 0 ||
                   b.GetY() >= kHeight;
    EXPECT_TRUE(outside) << "case " << i << " at " << b.GetX() << "," << b.GetY();
  }
}

TEST_F(TableauTest, MovingToARelativePositionKeepsJustificationAndDepth) {
  TableauFrame tableau;
  Block* block = new Block(20, 10, kRed);
  TableauFrame::ListId id = tableau.AddChild(block, 0.5f, 0.5f, 0.5f, 0.5f, 7);
  tableau.MoveChild(id, 1.0f, 0.0f);
  tableau.SetPosition(0, 0, 0, 0, kWidth, kHeight);
  EXPECT_EQ(310, block->GetX());
  EXPECT_EQ(-5, block->GetY());
  float x, y;
  int depth;
  ASSERT_TRUE(tableau.GetPlacement(id, &x, &y, &depth));
  EXPECT_EQ(7, depth);
}

TEST_F(TableauTest, LargerDepthDrawsOnTopAndEqualDepthsInOrderOfAdding) {
  TableauFrame tableau;
  TableauFrame::ListId red = tableau.AddChild(new Block(40, 40, kRed), 0.5f, 0.5f, 0.5f, 0.5f, 0);
  TableauFrame::ListId green = tableau.AddChild(new Block(40, 40, kGreen), 0.5f, 0.5f, 0.5f, 0.5f, 0);
  Draw(&tableau);
  EXPECT_EQ(255, Read().At(160, 120).g) << "the later of two equal depths is on top";

  tableau.MoveChild(red, 1);
  Draw(&tableau);
  EXPECT_EQ(255, Read().At(160, 120).r);

  tableau.MoveChild(green, 100001);
  tableau.MoveChild(red, -5);
  Draw(&tableau);
  EXPECT_EQ(255, Read().At(160, 120).g);
}

TEST_F(TableauTest, HiddenChildrenDrawNothingAndRemovalKeepsTheFrame) {
  TableauFrame tableau;
  Block* block = new Block(40, 40, kBlue);
  TableauFrame::ListId id = tableau.AddChild(block, 0.5f, 0.5f, 0.5f, 0.5f, 0);
  block->Hide();
  Draw(&tableau);
  EXPECT_TRUE(Read().IsBlack(0, 0, kWidth, kHeight));
  block->Show();
  tableau.RemoveChildNoDelete(id);
  EXPECT_FALSE(tableau.HasChild(id));
  Draw(&tableau);
  EXPECT_TRUE(Read().IsBlack(0, 0, kWidth, kHeight));
  delete block;  // still ours after RemoveChildNoDelete
}

TEST_F(TableauTest, EveryChildStartsFromTheDocumentedStateWhateverTheOneBeforeLeft) {
  TableauFrame tableau;
  tableau.AddChild(new Vandal, 0.5f, 0.5f, 0.5f, 0.5f, 0);
  tableau.AddChild(new Block(40, 40, Color(0, 0, 1, 0.5f)), 0.5f, 0.5f, 0.5f, 0.5f, 1);
  Draw(&tableau);
  Picture picture = Read();
  Rgba centre = picture.At(160, 120);
  // Drawn where it was placed, filled, blended at half strength, in its own colour.
  EXPECT_NEAR(128, centre.b, 2);
  EXPECT_EQ(0, centre.r);
  EXPECT_TRUE(picture.IsBlack(0, 0, 100, 100));
}

using SolidBoxTest = DrawingTest;

TEST_F(SolidBoxTest, ChildlessBoxFillsItsClipAndAlphaBlends) {
  TableauFrame tableau;
  tableau.AddChild(new Block(40, 40, Color(1, 1, 1, 1)), 0.5f, 0.5f, 0.5f, 0.5f, 0);
  tableau.AddChild(new SolidBoxFrame(nullptr, false, Color(0, 0, 0, 0.5f)), 0.5f, 0.5f, 0.5f, 0.5f, 1);
  Draw(&tableau);
  Picture picture = Read();
  EXPECT_NEAR(128, picture.At(160, 120).r, 2);  // the white block at half brightness
  EXPECT_EQ(0, picture.At(5, 5).r);
}

TEST_F(SolidBoxTest, OutlineIsOnePixelAroundTheChildAndAddsToItsSize) {
  SolidBoxFrame box(new Block(20, 10, kBlue), true, kRed);
  box.EnsureSize();
  EXPECT_EQ(22, box.GetWidth());
  EXPECT_EQ(12, box.GetHeight());
  box.SetPosition(100, 50, 0, 0, kWidth, kHeight);
  Clear();
  box.Render();
  Picture picture = Read();
  for (auto corner : {std::make_pair(100, 50), std::make_pair(121, 50), std::make_pair(100, 61),
                      std::make_pair(121, 61), std::make_pair(110, 50)})
    EXPECT_EQ(255, picture.At(corner.first, corner.second).r) << corner.first << "," << corner.second;
  EXPECT_EQ(255, picture.At(101, 51).b);  // the child sits inside the outline
  EXPECT_EQ(0, picture.At(101, 51).r);
  EXPECT_TRUE(picture.IsBlack(0, 0, 99, 240));
}

TEST_F(SolidBoxTest, SolidBoxWithAChildCoversExactlyTheChild) {
  SolidBoxFrame box(new Block(20, 10, Color(0, 0, 0, 0)), false, kGreen);
  box.EnsureSize();
  EXPECT_EQ(20, box.GetWidth());
  box.SetPosition(100, 50, 0, 0, kWidth, kHeight);
  Clear();
  box.Render();
  Picture picture = Read();
  EXPECT_EQ(255, picture.At(100, 50).g);
  EXPECT_EQ(255, picture.At(119, 59).g);
  EXPECT_EQ(0, picture.At(120, 59).g);
  EXPECT_EQ(0, picture.At(119, 60).g);
}

}  // namespace
