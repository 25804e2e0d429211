// The tableau's placement and depth order, solid boxes, the state reset between frames,
// and the framework's own frames drawing alike whatever state a script left.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "drawing_fixture.h"
#include "vorn/frame.h"
#include "vorn/text.h"
#include "zemble/perfbar.h"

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

// A frame that begins a display list, as a script's render may, and never ends it.
class ListLeftOpen : public VornFrame {
 public:
  ListLeftOpen(GLuint list, GLenum mode) : list_(list), mode_(mode) {}
  void Render() const override { glNewList(list_, mode_); }
  void RecomputeSize() override {}

 private:
  GLuint list_;
  GLenum mode_;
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

TEST_F(TableauTest, AListAScriptLeftOpenTakesInNoneOfTheFramesDrawnAfterIt) {
  for (GLenum mode : {GL_COMPILE, GL_COMPILE_AND_EXECUTE}) {
    SCOPED_TRACE(mode == GL_COMPILE ? "COMPILE" : "COMPILE_AND_EXECUTE");
    GLuint list = glGenLists(1);
    TableauFrame tableau;
    tableau.AddChild(new ListLeftOpen(list, mode), 0.5f, 0.5f, 0.5f, 0.5f, 0);
    tableau.AddChild(new Block(40, 40, kBlue), 0.5f, 0.5f, 0.5f, 0.5f, 1);
    Draw(&tableau);
    EXPECT_EQ(255, Read().At(160, 120).b) << "the block after the script is drawn";
    GLint open = -1;
    glGetIntegerv(GL_LIST_INDEX, &open);
    EXPECT_EQ(0, open);
    if (open != 0) glEndList();
    // The script's list exists and holds nothing of the framework's drawing.
    EXPECT_TRUE(glIsList(list));
    Clear();
    glCallList(list);
    EXPECT_TRUE(Read().IsBlack(0, 0, kWidth, kHeight));
    glEndList();  // the script's own, late: an error that changes nothing
    EXPECT_EQ(static_cast<GLenum>(GL_INVALID_OPERATION), glGetError());
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
    glDeleteLists(list, 1);
  }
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

// A frame of a fixed size that draws nothing.
class Spacer : public VornFrame {
 public:
  Spacer(int w, int h) { UpdateSize(w, h); }
  void Render() const override {}
  void RecomputeSize() override {}
};

// A script's render: one change of OpenGL state, left in place.
class ScriptRender : public VornFrame {
 public:
  void Render() const override {
    if (change) change();
  }
  std::function<void()> change;
};

// State changes a script's render may leave behind, one each.
struct StateChange {
  char const* name;
  std::function<void()> apply;
};

void PrintTo(StateChange const& change, std::ostream* out) { *out << change.name; }

void enableWith(GLenum cap, std::function<void()> setting) {
  setting();
  glEnable(cap);
}

GLuint blackTexture1d() {
  GLuint texture;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_1D, texture);
  unsigned char const texel[4] = {0, 0, 0, 255};
  glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  return texture;
}

GLuint magentaProgram() {
  char const* source = "void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }";
  GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLuint program = glCreateProgram();
  glAttachShader(program, shader);
  glLinkProgram(program);
  return program;
}

StateChange const kStateChanges[] = {
    {"TextureMatrixScale", [] { glMatrixMode(GL_TEXTURE); glScalef(7, 3, 1); glMatrixMode(GL_MODELVIEW); }},
    {"TextureGenS", [] { glEnable(GL_TEXTURE_GEN_S); }},
    {"TextureGenT", [] { glEnable(GL_TEXTURE_GEN_T); }},
    {"TextureGenR", [] { glEnable(GL_TEXTURE_GEN_R); }},
    {"TextureGenQ", [] { glEnable(GL_TEXTURE_GEN_Q); }},
    {"LogicOpXor", [] { enableWith(GL_COLOR_LOGIC_OP, [] { glLogicOp(GL_XOR); }); }},
    {"ColorMask", [] { glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE); }},
    {"Lighting", [] { glEnable(GL_LIGHTING); }},
    {"Fog", [] { enableWith(GL_FOG, [] { glFogi(GL_FOG_MODE, GL_LINEAR); glFogf(GL_FOG_END, 0); }); }},
    {"AlphaTest", [] { enableWith(GL_ALPHA_TEST, [] { glAlphaFunc(GL_GREATER, 0.99f); }); }},
    {"DepthTestNever", [] { enableWith(GL_DEPTH_TEST, [] { glDepthFunc(GL_NEVER); }); }},
    {"StencilTest", [] { enableWith(GL_STENCIL_TEST, [] { glStencilFunc(GL_NEVER, 1, 0xff); }); }},
    {"Scissor", [] { enableWith(GL_SCISSOR_TEST, [] { glScissor(0, 0, 2, 2); }); }},
    {"ClipPlane", [] {
       GLdouble const keep_far_right[4] = {1, 0, 0, -100000};
       enableWith(GL_CLIP_PLANE0, [&] { glClipPlane(GL_CLIP_PLANE0, keep_far_right); });
     }},
    {"PolygonModeLine", [] { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); }},
    {"PolygonStipple", [] {
       GLubyte pattern[128];
       for (int i = 0; i < 128; ++i) pattern[i] = (i / 4) % 2 ? 0xaa : 0x55;
       enableWith(GL_POLYGON_STIPPLE, [&] { glPolygonStipple(pattern); });
     }},
    {"LineStipple", [] { enableWith(GL_LINE_STIPPLE, [] { glLineStipple(1, 0x0101); }); }},
    {"ColorMaterial", [] { glEnable(GL_COLOR_MATERIAL); }},
    {"Texture1d", [] { enableWith(GL_TEXTURE_1D, [] { blackTexture1d(); }); }},
    {"ShaderProgram", [] { glUseProgram(magentaProgram()); }},
    {"PixelZoom", [] { glPixelZoom(3, 0.5f); }},
};

// The state a script may rely on keeping, as far as the frames here could touch it.
std::vector<float> scriptState() {
  std::vector<float> state;
  for (GLenum cap : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q, GL_COLOR_LOGIC_OP,
                     GL_LIGHTING, GL_FOG, GL_ALPHA_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST,
                     GL_CLIP_PLANE0, GL_POLYGON_STIPPLE, GL_LINE_STIPPLE, GL_COLOR_MATERIAL, GL_TEXTURE_1D,
                     GL_BLEND})
    state.push_back(glIsEnabled(cap));
  auto add = [&](GLenum name, int count) {
    float values[16];
    glGetFloatv(name, values);
    state.insert(state.end(), values, values + count);
  };
  add(GL_TEXTURE_MATRIX, 16);
  add(GL_COLOR_WRITEMASK, 4);
  add(GL_POLYGON_MODE, 2);
  add(GL_CURRENT_PROGRAM, 1);
  add(GL_ZOOM_X, 1);
  add(GL_ZOOM_Y, 1);
  add(GL_MATRIX_MODE, 1);
  add(GL_TEXTURE_BINDING_1D, 1);
  add(GL_TEXTURE_BINDING_2D, 1);
  add(GL_CURRENT_COLOR, 4);
  return state;
}

// A backdrop, a script's render, then a text, a fader and the timing bar over them; all
// but the script's are the framework's frames, which a script's state must not reach.
class FramesAfterAScript : public DrawingTest, public ::testing::WithParamInterface<StateChange> {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    style_.font = LoadTestFont();
    tableau_.AddChild(background_ = new SolidBoxFrame(new Spacer(200, 240), false, Color(0.2f, 0.6f, 1, 1)), 0, 0,
                      0, 0, -1);
    tableau_.AddChild(script_ = new ScriptRender, 0, 0, 0, 0, 0);
    tableau_.AddChild(text_ = new FancyTextFrame("Mix \xe2\x96\x88\1C00ff80ff\1ture", style_), 0.5f, 0.5f, 0.5f,
                      0.5f, 1);
    tableau_.AddChild(fader_ = new SolidBoxFrame(nullptr, false, Color(0, 0, 0, 0.5f)), 0, 0, 0, 0, 2);
    tableau_.AddChild(bar_ = new Perfbar, 0, 0, 0, 0, 3);
    set_perfbar(true);
  }
  void TearDown() override {
    set_perfbar(false);
    DrawingTest::TearDown();
  }
  // Two columns of the timing bar that reach past both edges, wherever the recording started.
  static void record() {
    perf_chunks = {{-1e9f, 1e9f, 0, 1, 0, 0}, {-1e9f, 1e9f, 1, 0.5f, 0, 1}};
  }
  // What an older frame left in the target, for the next frame's clear to remove.
  static void scribble() {
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
  }
  Picture DrawThroughTheTableau() {
    record();
    scribble();
    Draw(&tableau_);
    return Read();
  }
  // As a script's render that draws the frames itself, with no reset in between.
  Picture DrawInTheScriptsState(std::vector<float>* before, std::vector<float>* after) {
    scribble();
    Clear();
    background_->Render();
    script_->Render();
    *before = scriptState();
    text_->Render();
    fader_->Render();
    record();
    bar_->Render();
    *after = scriptState();
    return Read();
  }
  TextStyle style_;
  TableauFrame tableau_;
  VornFrame* background_ = nullptr;
  ScriptRender* script_ = nullptr;
  VornFrame *text_ = nullptr, *fader_ = nullptr, *bar_ = nullptr;
};

size_t differingPixels(Picture const& a, Picture const& b) {
  size_t count = 0;
  for (size_t i = 0; i < a.pixels.size(); i += 4)
    if (!std::equal(&a.pixels[i], &a.pixels[i] + 4, &b.pixels[i])) ++count;
  return count;
}

TEST_P(FramesAfterAScript, LookTheSameAndLeaveTheScriptsStateAlone) {
  Picture clean = DrawThroughTheTableau();
  ASSERT_GT(clean.Brightest(140, 100, 180, 140).r, 100) << "the text shows";
  script_->change = GetParam().apply;
  EXPECT_EQ(0u, differingPixels(clean, DrawThroughTheTableau())) << "pixels differ through the tableau";
  std::vector<float> before, after;
  EXPECT_EQ(0u, differingPixels(clean, DrawInTheScriptsState(&before, &after))) << "pixels differ in its state";
  EXPECT_EQ(before, after);
}

// What a script's render can leave open or switched, so that OpenGL draws nothing of the
// frames after it. `begins` is a list that opens a primitive and never ends it.
struct LeftOpen {
  char const* name;
  void (*leave)(GLuint begins);
};

void PrintTo(LeftOpen const& left, std::ostream* out) { *out << left.name; }

constexpr GLuint kScriptsList = 900;

// Two vertices: ending a list whose primitive holds just one, Mesa's glEndList reads past
// a buffer of its own (AddressSanitizer stops the test there).
void beginQuads() {
  glBegin(GL_QUADS);
  glVertex2f(0, 0);
  glVertex2f(1, 0);
}

LeftOpen const kLeftOpen[] = {
    {"Begin", [](GLuint) { beginQuads(); }},
    {"ListThatBegins", [](GLuint begins) { glCallList(begins); }},
    {"BeginInCompileAndExecuteList", [](GLuint) { glNewList(kScriptsList, GL_COMPILE_AND_EXECUTE); beginQuads(); }},
    {"ListThatBeginsInCompileAndExecuteList",
     [](GLuint begins) { glNewList(kScriptsList, GL_COMPILE_AND_EXECUTE); glCallList(begins); }},
    {"BeginInCompileList", [](GLuint) { glNewList(kScriptsList, GL_COMPILE); beginQuads(); }},
    {"RenderModeSelect", [](GLuint) { static GLuint hits[64]; glSelectBuffer(64, hits); glRenderMode(GL_SELECT); }},
    {"RenderModeFeedback",
     [](GLuint) { static GLfloat values[64]; glFeedbackBuffer(64, GL_2D, values); glRenderMode(GL_FEEDBACK); }},
};

class FramesAfterWhatAScriptLeftOpen : public DrawingTest, public ::testing::WithParamInterface<LeftOpen> {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    begins_ = glGenLists(1);
    glNewList(begins_, GL_COMPILE);
    beginQuads();
    glEndList();
    tableau_.AddChild(script_ = new ScriptRender, 0.5f, 0.5f, 0.5f, 0.5f, 0);
    tableau_.AddChild(new Block(40, 40, kBlue), 0.5f, 0.5f, 0.5f, 0.5f, 1);
  }
  // Draws a frame, the script first; the block after it must show.
  void DrawWithTheScript(std::function<void()> change) {
    script_->change = std::move(change);
    Draw(&tableau_);
    EXPECT_EQ(255, Read().At(160, 120).b) << "the block after the script is drawn";
    while (glGetError() != GL_NO_ERROR) {
    }  // the script's own, and the queries' inside its primitive
  }
  GLuint begins_ = 0;
  TableauFrame tableau_;
  ScriptRender* script_ = nullptr;
};

TEST_F(FramesAfterWhatAScriptLeftOpen, TheResetMakesNoErrorOfItsOwn) {
  Clear();
  EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

TEST_P(FramesAfterWhatAScriptLeftOpen, DrawAndATextureCanBeMadeAfterThem) {
  GLuint begins = begins_;
  DrawWithTheScript([=] { GetParam().leave(begins); });
  GLint list_mode = -1, render_mode = -1;
  glGetIntegerv(GL_LIST_MODE, &list_mode);
  glGetIntegerv(GL_RENDER_MODE, &render_mode);
  EXPECT_EQ(0, list_mode) << "no list or primitive open";
  EXPECT_EQ(GL_RENDER, render_mode);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  EXPECT_NE(0u, texture) << "a texture made after the frame";
  glDeleteTextures(1, &texture);
  // The list the script made, if any, holds what it compiled, a primitive begun included:
  // the frame that calls it draws too.
  DrawWithTheScript([] { glCallList(kScriptsList); });
}

INSTANTIATE_TEST_SUITE_P(Scripts, FramesAfterWhatAScriptLeftOpen, ::testing::ValuesIn(kLeftOpen),
                         [](::testing::TestParamInfo<LeftOpen> const& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Vandals, FramesAfterAScript, ::testing::ValuesIn(kStateChanges),
                         [](::testing::TestParamInfo<StateChange> const& info) { return info.param.name; });

}  // namespace
