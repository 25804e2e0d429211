// Text frames: glyphs drawn where the frame is, colour tags, kerning, and measuring only
// when the text or its size changes.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <vector>

#include "drawing_fixture.h"
#include "vorn/glyph_atlas.h"
#include "vorn/pixels.h"
#include "vorn/text.h"

namespace {

// Each test starts from the test font at 24 pixels in opaque white. Glyphs are cached per font
// through GlyphAtlas::For and shared by every test, so a test that must see a glyph rasterised or
// uploaded first picks a size no other test uses.
class TextTest : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    style_.font = LoadTestFont();
    // The assertion ends the test here if the font failed to load, so no later step uses a null
    // font.
    ASSERT_NE(nullptr, style_.font);
    style_.size = 24;
    style_.color = Color(1, 1, 1, 1);
  }
  TextStyle style_;
};

TEST_F(TextTest, DrawsWhiteGlyphsInsideItsMeasuredBoxAndNowhereElse) {
  TextFrame text("Hello", style_);
  // SetPosition is where the text gets measured: after it, GetWidth and GetHeight describe "Hello"
  // at 24 pixels, as the measure count in MeasuresOnlyWhenTextOrSizeChanges shows.
  text.SetPosition(40, 30, 0, 0, kWidth, kHeight);
  EXPECT_GT(text.GetWidth(), 40);
  EXPECT_GE(text.GetHeight(), 24);
  EXPECT_LT(text.GetHeight(), 36);
  Clear();
  text.Render();
  Picture picture = Read();
  // White glyph pixels reach 255 in every channel inside the measured box. The four IsBlack checks
  // then cover the strips above, left of, right of and below that box.
  Rgba inside = picture.Brightest(40, 30, 40 + text.GetWidth(), 30 + text.GetHeight());
  EXPECT_EQ(255, inside.r);
  EXPECT_EQ(255, inside.g);
  EXPECT_EQ(255, inside.b);
  EXPECT_TRUE(picture.IsBlack(0, 0, kWidth, 30));
  EXPECT_TRUE(picture.IsBlack(0, 0, 40, kHeight));
  EXPECT_TRUE(picture.IsBlack(40 + text.GetWidth(), 0, kWidth, kHeight));
  EXPECT_TRUE(picture.IsBlack(0, 30 + text.GetHeight(), kWidth, kHeight));
}

TEST_F(TextTest, ColourAndItsAlphaTintTheGlyphs) {
  // A full block gives solid pixels, so the brightest pixel is the text colour itself with nothing
  // lost to antialiased edges.
  TextFrame text("\xe2\x96\x88", style_);  // U+2588, a full block: solid pixels
  text.SetColor(Color(1, 0, 0, 0.5f));
  text.SetPosition(10, 10, 0, 0, kWidth, kHeight);
  Clear();
  text.Render();
  Rgba block = Read().Brightest(10, 10, 10 + text.GetWidth(), 10 + text.GetHeight());
  // Red 1 at alpha 0.5 blended over the cleared black gives 255 * 0.5 = 127.5, so 128 within 2.
  EXPECT_NEAR(128, block.r, 2);
  EXPECT_EQ(0, block.g);
}

TEST_F(TextTest, DrawsInTheCallersTransformAndRestoresWhatItChanges) {
  TextFrame text("\xe2\x96\x88", style_);
  text.SetPosition(10, 10, 0, 0, kWidth, kHeight);
  Clear();
  // The caller's translation goes on the current model-view matrix, and the block must then appear
  // at x 110. Matrix mode, blend and colour are changed only after it, so that each can be read
  // back after Render.
  glTranslatef(100, 0, 0);
  glMatrixMode(GL_PROJECTION);
  glDisable(GL_BLEND);
  glColor4f(0.25f, 0.5f, 0.75f, 1);
  text.Render();
  Picture picture = Read();
  EXPECT_EQ(255, picture.Brightest(110, 10, 110 + text.GetWidth(), 10 + text.GetHeight()).r);
  EXPECT_TRUE(picture.IsBlack(0, 0, 100, kHeight));
  GLint mode = 0, texture = -1;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ(GL_PROJECTION, mode);
  EXPECT_EQ(0, texture);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  // The green of the caller's colour, 0.5, must survive Render, which draws its glyphs in its own
  // colour.
  EXPECT_FLOAT_EQ(0.5f, colour[1]);
  GLboolean vertex_array = glIsEnabled(GL_VERTEX_ARRAY);
  EXPECT_FALSE(vertex_array);
}

// The caller leaves its own texture bound, an alpha scale of 0 and 3 skipped rows. The new glyph
// must still be uploaded, and each of those settings must read back unchanged afterwards.
TEST_F(TextTest, NewGlyphsUploadAsRasterisedWhateverPixelStateTheCallerLeft) {
  // A size no other test rasterises, so SetPosition has to rasterise and upload new glyphs.
  style_.size = 37;  // glyphs no other test rasterises
  GLuint callers_texture = 0;
  glGenTextures(1, &callers_texture);
  glBindTexture(GL_TEXTURE_2D, callers_texture);
  glPixelTransferf(GL_ALPHA_SCALE, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 3);
  GlyphAtlas& atlas = GlyphAtlas::For(style_.font);
  int uploads = atlas.GetUploadCount();
  TextFrame text("\xe2\x96\x88", style_);
  text.SetPosition(10, 10, 0, 0, kWidth, kHeight);
  ASSERT_LT(uploads, atlas.GetUploadCount());
  GLint bound = 0, skip_rows = 0;
  GLfloat alpha_scale = 1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skip_rows);
  glGetFloatv(GL_ALPHA_SCALE, &alpha_scale);
  EXPECT_EQ(static_cast<GLint>(callers_texture), bound);
  EXPECT_EQ(3, skip_rows);
  EXPECT_EQ(0, alpha_scale);
  // The upload has already happened under an alpha scale of 0. Resetting the scale before the draw
  // means a full-brightness block shows that the glyph was stored unscaled.
  glPixelTransferf(GL_ALPHA_SCALE, 1);
  Clear();
  text.Render();
  EXPECT_EQ(255, Read().Brightest(10, 10, 10 + text.GetWidth(), 10 + text.GetHeight()).r);
}

// A script may leave the client attribute stack full: a text's own push then saves
// nothing, and its pop must not take the script's entry (and with it arrays the script's
// calls were checked against).
TEST_F(TextTest, ATextKeepsTheCallersClientStateWhenItsAttributeStackIsFull) {
  // Fresh glyphs make the page upload run while the client stack is full, and so does the draw.
  style_.size = 41;  // glyphs no other test rasterises, so the page upload runs too
  static float const pushed_vertex[2] = {0, 0}, callers_vertex[2] = {1, 1};
  glVertexPointer(2, GL_FLOAT, 0, pushed_vertex);
  GLint depth = 0, most = 0;
  glGetIntegerv(GL_MAX_CLIENT_ATTRIB_STACK_DEPTH, &most);
  // Pushes until the depth equals the maximum, so any further push by the text saves nothing.
  for (glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &depth); depth < most; ++depth)
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  // This pointer is set after the stack is full, so the pushed entries hold pushed_vertex and only
  // the current state holds callers_vertex. After Render the current pointer must still be
  // callers_vertex.
  glVertexPointer(2, GL_FLOAT, 0, callers_vertex);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
  glPixelStorei(GL_PACK_ALIGNMENT, 2);

  TextFrame text("\xe2\x96\x88", style_);
  text.SetPosition(10, 10, 0, 0, kWidth, kHeight);
  Clear();
  text.Render();
  EXPECT_EQ(255, Read().Brightest(10, 10, 10 + text.GetWidth(), 10 + text.GetHeight()).r);

  GLint after_depth = 0, row_length = 0, pack_alignment = 0;
  GLvoid* pointer = nullptr;
  glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &after_depth);
  glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &row_length);
  glGetIntegerv(GL_PACK_ALIGNMENT, &pack_alignment);
  // The depth is still at the maximum: the text neither popped the caller's entry nor left one of
  // its own.
  EXPECT_EQ(most, after_depth);
  EXPECT_EQ(static_cast<void const*>(callers_vertex), pointer);
  EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  EXPECT_EQ(7, row_length);
  EXPECT_EQ(2, pack_alignment);
  // Unwinds every push and returns row length and pack alignment to their GL defaults, 0 and 4, so
  // later tests start from default client state.
  for (; after_depth > 0; --after_depth) glPopClientAttrib();
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

// Fills the attribute and the model-view stack as a script may leave them across frames.
// Their top entries hold what the caller had before its last pushes: a line width of 3,
// and a model-view matrix moved 100 px right of the one current now.
void fillBothStacks() {
  GLint depth = 0, most = 0;
  glGetIntegerv(GL_MAX_ATTRIB_STACK_DEPTH, &most);
  // Stops one short of full, so the push after the line width of 3 fills the stack with that width
  // as its top entry while 5 becomes current.
  for (glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth); depth < most - 1; ++depth) glPushAttrib(GL_ALL_ATTRIB_BITS);
  glLineWidth(3);
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glLineWidth(5);
  glMatrixMode(GL_MODELVIEW);
  glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &most);
  // The same for model-view: +100 is pushed as the last entry, then -100 brings the current matrix
  // back to where it was before the translation.
  for (glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth); depth < most - 1; ++depth) glPushMatrix();
  glTranslatef(100, 0, 0);
  glPushMatrix();
  glTranslatef(-100, 0, 0);
}

GLint intOf(GLenum name) {
  // -1 makes a query that wrote nothing stand out.
  GLint value = -1;
  glGetIntegerv(name, &value);
  return value;
}

GLfloat floatOf(GLenum name) {
  GLfloat value[16] = {};
  glGetFloatv(name, value);
  // Element 12 of a column-major matrix is its x translation. For every other name the first value
  // is used: the width, the alpha scale, or the red of a colour.
  return name == GL_MODELVIEW_MATRIX ? value[12] : value[0];
}

// On full stacks a text's own pushes save nothing: its pops must not take the caller's
// entries, and what it changed must still come back.
TEST_F(TextTest, TextsKeepTheCallersStateAndStacksWhenTheAttributeAndModelViewStacksAreFull) {
  style_.size = 43;  // glyphs no other test rasterises, so the page upload runs too
  TextFrame first("\xe2\x96\x88", style_), second("\xe2\x96\x88", style_);
  first.SetPosition(10, 10, 0, 0, kWidth, kHeight);
  second.SetPosition(10, 120, 0, 0, kWidth, kHeight);
  Clear();
  fillBothStacks();
  glDisable(GL_BLEND);
  glColor4f(0.25f, 0.5f, 0.75f, 1);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glPixelTransferf(GL_ALPHA_SCALE, 0.5f);
  glMatrixMode(GL_PROJECTION);

  first.Render();
  second.Render();
  Picture picture = Read();
  EXPECT_EQ(255, picture.Brightest(10, 10, 10 + first.GetWidth(), 10 + first.GetHeight()).r);
  EXPECT_EQ(255, picture.Brightest(10, 120, 10 + second.GetWidth(), 120 + second.GetHeight()).r);
  // A text that wrongly popped the caller's +100 matrix would draw at x 110, so everything from x
  // 90 rightwards must stay black.
  EXPECT_TRUE(picture.IsBlack(90, 0, kWidth, kHeight)) << "a text moved by the caller's entry";

  // After fillBothStacks both stacks are full, so these depths are the maxima of the GL the tests
  // run on, and the texts left them there.
  EXPECT_EQ(16, intOf(GL_ATTRIB_STACK_DEPTH));
  EXPECT_EQ(32, intOf(GL_MODELVIEW_STACK_DEPTH));
  EXPECT_EQ(5, floatOf(GL_LINE_WIDTH));
  EXPECT_EQ(0, floatOf(GL_MODELVIEW_MATRIX));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(0.25f, floatOf(GL_CURRENT_COLOR));
  EXPECT_EQ(GL_LINE, intOf(GL_POLYGON_MODE));
  EXPECT_EQ(0.5f, floatOf(GL_ALPHA_SCALE));
  EXPECT_EQ(GL_PROJECTION, intOf(GL_MATRIX_MODE));
  // Popping now must return the caller's own entries, a width of 3 and a translation of 100, which
  // shows that neither text consumed them.
  glPopAttrib();
  glPopMatrix();
  EXPECT_EQ(3, floatOf(GL_LINE_WIDTH)) << "the caller's own entry";
  EXPECT_EQ(100, floatOf(GL_MODELVIEW_MATRIX)) << "the caller's own entry";
}

// A caller compiling a display list on full stacks: the text's pushes only go into the
// list, so the list keeps its own pairs and gives back the state current when it runs.
TEST_F(TextTest, ATextCompiledIntoTheCallersListOnFullStacksRestoresTheStateTheListRunsIn) {
  TextFrame text("\xe2\x96\x88", style_);
  text.SetPosition(10, 10, 0, 0, kWidth, kHeight);
  Clear();
  // Rendering once outside the list rasterises and uploads the glyphs there, so that only drawing
  // commands are recorded into the list.
  text.Render();  // its glyphs rasterised outside the list
  fillBothStacks();
  GLuint list = glGenLists(1);
  // GL_COMPILE records commands without running them, so the stacks stay full while compiling and
  // the text's pushes and pops go only into the list.
  glNewList(list, GL_COMPILE);
  text.Render();
  glEndList();
  // These pops leave depths of 15 and 31 and the matrix 100 pixels to the right, so the list then
  // runs on stacks with room.
  glPopAttrib();
  glPopMatrix();  // the model-view matrix 100 px to the right
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_BLEND);
  glColor4f(0.25f, 0.5f, 0.75f, 1);
  glCallList(list);
  // The block at x 110 shows that the list drew in the transform current when it ran.
  EXPECT_EQ(255, Read().Brightest(110, 10, 110 + text.GetWidth(), 10 + text.GetHeight()).r);
  // The depths are unchanged after the call, so each push in the list met its pop.
  EXPECT_EQ(15, intOf(GL_ATTRIB_STACK_DEPTH));
  EXPECT_EQ(31, intOf(GL_MODELVIEW_STACK_DEPTH));
  EXPECT_EQ(100, floatOf(GL_MODELVIEW_MATRIX));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(0.25f, floatOf(GL_CURRENT_COLOR));
  glDeleteLists(list, 1);
}

// One measure after the first SetPosition. Five frames of setting the same text and position must
// leave measures, dirty marks, rasterisations and uploads unchanged, so setting an equal string
// counts as no change.
TEST_F(TextTest, MeasuresOnlyWhenTextOrSizeChanges) {
  TextFrame text("steady", style_);
  text.SetPosition(0, 0, 0, 0, kWidth, kHeight);
  ASSERT_EQ(1, text.GetMeasureCount());
  int dirty = text.GetDirtyCount();
  GlyphAtlas& atlas = GlyphAtlas::For(style_.font);
  int rasterised = atlas.GetRasterisedCount(), uploads = atlas.GetUploadCount();
  for (int frame = 0; frame < 5; ++frame) {
    text.SetText("steady");
    text.SetPosition(0, 0, 0, 0, kWidth, kHeight);
    text.Render();
  }
  EXPECT_EQ(1, text.GetMeasureCount());
  EXPECT_EQ(dirty, text.GetDirtyCount());
  EXPECT_EQ(rasterised, atlas.GetRasterisedCount());
  EXPECT_EQ(uploads, atlas.GetUploadCount());

  int width = text.GetWidth(), height = text.GetHeight();
  text.SetTextSize(48);
  text.SetPosition(0, 0, 0, 0, kWidth, kHeight);
  EXPECT_EQ(2, text.GetMeasureCount());
  // At 48 pixels against 24 the height must grow by more than half.
  EXPECT_GT(text.GetHeight(), height * 3 / 2);
  text.SetText("steadier");
  text.SetPosition(0, 0, 0, 0, kWidth, kHeight);
  // The size change and the text change are each measured once. "steadier" at 48 pixels must be
  // more than twice as wide as "steady" at 24.
  EXPECT_EQ(3, text.GetMeasureCount());
  EXPECT_GT(text.GetWidth(), width * 2);
}

// The first text rasterises Q. The second text's Q, set and drawn, must then cause no further
// upload.
TEST_F(TextTest, AGlyphIsRasterisedOnceAcrossFramesAndTexts) {
  GlyphAtlas& atlas = GlyphAtlas::For(style_.font);
  TextFrame first("QQQ", style_);
  first.SetPosition(0, 0, 0, 0, kWidth, kHeight);
  int uploads = atlas.GetUploadCount();
  TextFrame second("Q", style_);
  second.SetPosition(0, 0, 0, 0, kWidth, kHeight);
  second.Render();
  EXPECT_EQ(uploads, atlas.GetUploadCount());
}

TEST_F(TextTest, KerningPullsPairsTogether) {
  // At about 6 pixels of kerning, AV must come out more than 4 pixels narrower than A and V
  // measured apart.
  style_.size = 96;  // the font's A-V kerning is about 6 pixels at this size
  TextFrame a("A", style_), v("V", style_), av("AV", style_);
  // EnsureSize measures without a position being set.
  for (TextFrame* t : {&a, &v, &av}) t->EnsureSize();
  EXPECT_LT(av.GetWidth(), a.GetWidth() + v.GetWidth() - 4);
}

// An empty text has no width but still has a positive height.
TEST_F(TextTest, EmptyTextDrawsNothingButKeepsItsLineHeight) {
  TextFrame text("", style_);
  text.SetPosition(10, 10, 0, 0, kWidth, kHeight);
  EXPECT_EQ(0, text.GetWidth());
  EXPECT_GT(text.GetHeight(), 0);
  Clear();
  text.Render();
  EXPECT_TRUE(Read().IsBlack(0, 0, kWidth, kHeight));
}

TEST_F(TextTest, SizesThatAreNoNumberOrTooLargeForTheFontDrawNothing) {
  // Each of these sizes must give a 0 by 0 frame that draws nothing. Going back to 24 must then
  // measure normally again, so a bad size leaves no lasting harm. Worked number: 3.4e7 * 64 =
  // 2.176e9, past the int maximum of about 2.147e9.
  float const inf = std::numeric_limits<float>::infinity();
  // 3.4e7 pixels is past what the font's 64ths of a pixel can count in an int.
  for (float size : {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e30f, 3.4e7f}) {
    SCOPED_TRACE(size);
    TextFrame text("Hello", style_);
    text.SetTextSize(size);
    text.SetPosition(10, 10, 0, 0, kWidth, kHeight);
    EXPECT_EQ(0, text.GetWidth());
    EXPECT_EQ(0, text.GetHeight());
    Clear();
    text.Render();
    EXPECT_TRUE(Read().IsBlack(0, 0, kWidth, kHeight));
    text.SetTextSize(24);
    text.SetPosition(10, 10, 0, 0, kWidth, kHeight);
    EXPECT_GT(text.GetWidth(), 40);
  }
}

// Lets a test see where the fancy text placed its parts.
class ProbedFancyText : public FancyTextFrame {
 public:
  using FancyTextFrame::FancyTextFrame;
  using FancyTextFrame::GetParts;
};

// The colour tag splits the text into two parts, "ab" and "cd". At INT_MIN the second part sits at
// INT_MIN plus the first part's width, still an int. At INT_MAX - 5 that sum would overflow, so
// the second part goes to kOffScreen while its y of INT_MAX stays.
TEST_F(TextTest, FancyTextPartsKeepTheirPlacesInTheIntRangeAndGoOffScreenPastIt) {
  ProbedFancyText fancy("ab\1Cff0000ff\1cd", style_);
  fancy.SetPosition(INT_MIN, 0, 0, 0, kWidth, kHeight);
  std::vector<VornFrame*> parts(fancy.GetParts().begin(), fancy.GetParts().end());
  ASSERT_EQ(2u, parts.size());
  EXPECT_EQ(INT_MIN, parts[0]->GetX());
  EXPECT_EQ(INT_MIN + parts[0]->GetWidth(), parts[1]->GetX());
  fancy.SetPosition(INT_MAX - 5, INT_MAX, 0, 0, kWidth, kHeight);
  EXPECT_EQ(INT_MAX - 5, parts[0]->GetX());
  EXPECT_EQ(kOffScreen, parts[1]->GetX());
  EXPECT_EQ(INT_MAX, parts[1]->GetY());
}

TEST_F(TextTest, ControlCharactersTakeNoRoom) {
  // Bytes 1 and 2 and the newline must add no width.
  TextFrame plain("ab", style_), controlled("a\1\2\nb", style_);
  plain.EnsureSize();
  controlled.EnsureSize();
  EXPECT_EQ(plain.GetWidth(), controlled.GetWidth());
}

// A valid sequence decodes to one code point. A byte that does not start a valid sequence comes
// back as its own value: for example "\xc3(" gives 0xc3, then '('.
TEST(Utf8, DecodesSequencesAndTakesStrayBytesAsLatin1) {
  struct Case {
    char const* text;
    std::vector<uint32_t> want;
  } const cases[] = {
      {"a\xc3\xa9", {'a', 0xe9}},
      {"\xe2\x96\x88", {0x2588}},
      {"\xf0\x9f\x98\x80", {0x1f600}},
      {"\xe9t\xe9", {0xe9, 't', 0xe9}},    // Latin-1 bytes
      {"\xe2\x96", {0xe2, 0x96}},          // cut short
      {"\xc3(", {0xc3, '('}},              // bad continuation
      {"\xc0\xaf", {0xc0, 0xaf}},          // overlong lead
  };
  for (Case const& c : cases) {
    std::string text = c.text;
    std::vector<uint32_t> got;
    // Ends only because each call moves pos forward by at least one byte.
    for (size_t pos = 0; pos < text.size();) got.push_back(nextCodepoint(text, &pos));
    EXPECT_EQ(c.want, got) << c.text;
  }
}

// A tag is byte 1, 'C', eight hex digits, then byte 1. Each pair of digits over 255 gives a
// channel, so 80 gives 128 / 255. Hex digits are read in either case, and text after the closing
// byte is allowed.
TEST(ColorTag, ReadsExactlyTheTagOfByteOneCEightHexDigitsByteOne) {
  struct Case {
    char const* text;
    bool ok;
    float r, g, b, a;
  } const cases[] = {
      {"\1Cff000080\1", true, 1, 0, 0, 128 / 255.0f},
      {"\1C00FF00FF\1", true, 0, 1, 0, 1},
      {"\1C0000ff00\1x", true, 0, 0, 1, 0},
      {"\1C0000ff0\1", false, 0, 0, 0, 0},    // seven digits
      {"\1C0000ff00", false, 0, 0, 0, 0},     // no closing byte
      {"\1c0000ff00\1", false, 0, 0, 0, 0},   // lower-case letter
      {"\1C0000fg00\1", false, 0, 0, 0, 0},   // not hexadecimal
      {"C0000ff00\1", false, 0, 0, 0, 0},
  };
  for (Case const& c : cases) {
    // Nines are not a valid channel value, so an unchanged red shows that a refused tag wrote
    // nothing.
    Color color(9, 9, 9, 9);
    // Skipping the leading byte 1 prints the readable rest of the case.
    EXPECT_EQ(c.ok, readColorTag(c.text, 0, &color)) << c.text + 1;
    if (!c.ok) {
      EXPECT_EQ(9, color.r);
      continue;
    }
    EXPECT_FLOAT_EQ(c.r, color.r);
    EXPECT_FLOAT_EQ(c.g, color.g);
    EXPECT_FLOAT_EQ(c.b, color.b);
    EXPECT_FLOAT_EQ(c.a, color.a);
  }
}

TEST_F(TextTest, FancyTagsColourWhatFollowsThemAnywhereInTheText) {
  std::string const block = "\xe2\x96\x88\xe2\x96\x88";
  // Three equal runs of two blocks, in white, then red, then blue. Each third is sampled with
  // 2-pixel margins so that edge blending between runs is not measured.
  FancyTextFrame fancy(block + "\1Cff0000ff\1" + block + "\1C0000ffff\1" + block, style_);
  fancy.SetPosition(20, 20, 0, 0, kWidth, kHeight);
  Clear();
  fancy.Render();
  Picture picture = Read();
  int third = fancy.GetWidth() / 3;
  int y1 = 20, y2 = 20 + fancy.GetHeight();
  Rgba white = picture.Brightest(20 + 2, y1, 20 + third - 2, y2);
  Rgba red = picture.Brightest(20 + third + 2, y1, 20 + 2 * third - 2, y2);
  Rgba blue = picture.Brightest(20 + 2 * third + 2, y1, 20 + 3 * third - 2, y2);
  EXPECT_TRUE(white.r == 255 && white.g == 255 && white.b == 255);
  EXPECT_TRUE(red.r == 255 && red.g == 0 && red.b == 0);
  EXPECT_TRUE(blue.r == 0 && blue.g == 0 && blue.b == 255);
}

TEST_F(TextTest, FancyTextIsAsWideAsItsTextWithoutTheTags) {
  FancyTextFrame tagged("ab\1Cff0000ff\1cd\1C00ff00ff\1", style_);
  TextFrame plain("abcd", style_);
  tagged.EnsureSize();
  plain.EnsureSize();
  // The tags take no room, so the width matches plain "abcd" within 2 pixels.
  EXPECT_NEAR(plain.GetWidth(), tagged.GetWidth(), 2);
  EXPECT_EQ(plain.GetHeight(), tagged.GetHeight());

  // A broken tag is text: its letters take room.
  FancyTextFrame broken("ab\1Cff0000\1cd", style_);
  broken.EnsureSize();
  // With six digits the tag is not read and is drawn as text, adding more than 20 pixels.
  EXPECT_GT(broken.GetWidth(), plain.GetWidth() + 20);
}

TEST_F(TextTest, FancyTextMeasuresOnceForOneChange) {
  FancyTextFrame fancy("one", style_);
  fancy.SetPosition(0, 0, 0, 0, kWidth, kHeight);
  EXPECT_EQ(1, fancy.GetMeasureCount());
  // The first measure leaves the dirty count at 0.
  EXPECT_EQ(0, fancy.GetDirtyCount());
  fancy.SetText("one");
  for (int frame = 0; frame < 3; ++frame) {
    fancy.SetPosition(0, 0, 0, 0, kWidth, kHeight);
    fancy.Render();
  }
  EXPECT_EQ(1, fancy.GetMeasureCount());
  fancy.SetText("two");
  fancy.SetPosition(0, 0, 0, 0, kWidth, kHeight);
  fancy.SetPosition(0, 0, 0, 0, kWidth, kHeight);
  EXPECT_EQ(2, fancy.GetMeasureCount());
  // A new text followed by two positionings is measured once and marked dirty once.
  EXPECT_EQ(1, fancy.GetDirtyCount());
  EXPECT_EQ("two", fancy.GetText());
}

}  // namespace
