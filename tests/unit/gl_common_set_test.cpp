// The common function set of `gl`, run against a real OpenGL context: error texts and
// their order, conversions, results read back through OpenGL, and the held arrays.
#include <GL/gl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/unit/gl_fixture.h"
#include "zemble/gl_binding.h"
#include "vorn/log.h"

namespace {

// Adds nothing to GlTest; it only gives these tests their own suite name.
class GlCommon : public GlTest {};

// Expected text for an argument of the wrong kind (the "argument text"), taken from argument_text
// for function f.
std::string A(char const* f) { return argument_text(f); }
// Expected text for a name the enumerant table does not hold (the "string text"), taken from
// string_text for function f.
std::string S(char const* f) { return string_text(f); }

// Functions whose only argument is one enumerant name: a missing or non-string argument and an
// unknown name must give different texts.
TEST_F(GlCommon, OneEnumerantFunctionsRaiseTheirTwoTexts) {
  // Every name here takes exactly one enumerant, so the same six calls apply to each.
  char const* functions[] = {"Clear", "CullFace", "DepthFunc", "Disable", "DisableClientState",
                             "Enable", "EnableClientState", "FrontFace", "GetClipPlane", "GetString",
                             "IsEnabled", "LogicOp", "MatrixMode", "ShadeModel", "Get", "GetTexEnv"};
  for (char const* f : functions) {
    std::string call = std::string("gl.") + f;
    // No argument and a table fail the kind test and raise the argument text. An unknown name, an
    // empty string, a bare number and a valid name with a trailing space all pass that test but
    // fail the name lookup, so they raise the string text. A number therefore counts as a string
    // for the kind test and is never taken as an enumerant value.
    expect_all({{call + "()", A(f)}, {call + "({})", A(f)}, {call + "('NOPE')", S(f)},
                {call + "('')", S(f)}, {call + "(3553)", S(f)}, {call + "('TEXTURE_2D ')", S(f)}});
  }
}

// Where a call carries two faults, the expected text shows which check runs first for that
// function.
TEST_F(GlCommon, EveryFunctionRaisesItsTextsInItsOrder) {
  // Each pair is a Lua chunk and the text its error must match. GetTexParameter answers ENUM_ERROR
  // instead of raising on unknown names. In the last entry, functions taking no arguments neither
  // raise nor leave an OpenGL error behind.
  expect_all({
      // func is tested and converted before ref is tested
      {"gl.AlphaFunc(nil, 0.5)", A("AlphaFunc")}, {"gl.AlphaFunc('NOPE', nil)", S("AlphaFunc")},
      {"gl.AlphaFunc('GREATER', 'x')", A("AlphaFunc")},
      // tests first: a wrong kind anywhere is reported before a name that is not in the table
      {"gl.BindTexture('NOPE', nil)", A("BindTexture")}, {"gl.BindTexture('NOPE', 1)", S("BindTexture")},
      {"gl.BlendFunc('NOPE', {})", A("BlendFunc")}, {"gl.BlendFunc('ONE', 'NOPE')", S("BlendFunc")},
      {"gl.BlendFunc('NOPE', 'ONE')", S("BlendFunc")},
      {"gl.ClearColor(1, 1, 1)", A("ClearColor")}, {"gl.ClearDepth('x')", A("ClearDepth")},
      {"gl.ClearStencil()", A("ClearStencil")},
      {"gl.ColorPointer(5)", A("ColorPointer")}, {"gl.ColorPointer({1, 2, 3})", A("ColorPointer")},
      {"gl.ColorPointer({{1, 2}, 3})", A("ColorPointer")}, {"gl.ColorPointer({})", A("ColorPointer")},
      {"gl.DepthMask(1)", A("DepthMask")}, {"gl.DepthMask()", A("DepthMask")},
      {"gl.DepthMask('true')", A("DepthMask")}, {"gl.DepthRange(0)", A("DepthRange")},
      {"gl.DrawArrays('NOPE', 'x', 1)", A("DrawArrays")}, {"gl.DrawArrays('NOPE', 0, 1)", S("DrawArrays")},
      {"gl.DrawElements('NOPE', 5)", A("DrawElements")}, {"gl.DrawElements('NOPE', {})", S("DrawElements")},
      {"gl.Fog(nil, 1)", A("Fog")}, {"gl.Fog('NOPE', true)", S("Fog")},
      {"gl.Fog('FOG_DENSITY', true)", A("Fog")}, {"gl.Fog('FOG_DENSITY')", A("Fog")},
      {"gl.Frustum(1, 2, 3, 4, 5)", A("Frustum")}, {"gl.GenTextures('x')", A("GenTextures")},
      {"gl.GetLight('NOPE', nil)", A("GetLight")}, {"gl.GetLight('LIGHT0', 'NOPE')", S("GetLight")},
      {"gl.GetLight('NOPE', 'POSITION')", S("GetLight")},
      {"gl.GetMaterial('NOPE', nil)", A("GetMaterial")}, {"gl.GetMaterial('FRONT', 'NOPE')", S("GetMaterial")},
      {"gl.GetPointer('VERTEX_ARRAY_POINTER')", A("GetPointer")},
      {"gl.GetPointer('NOPE', nil)", A("GetPointer")}, {"gl.GetPointer('NOPE', 1)", S("GetPointer")},
      {"gl.GetTexEnv('TEXTURE_ENV')", S("GetTexEnv")}, {"gl.GetTexEnv('FOG')", S("GetTexEnv")},
      // names are not tested here: only the first text
      {"gl.GetTexParameter('TEXTURE_2D')", A("GetTexParameter")},
      {"gl.GetTexParameter({}, 'TEXTURE_MAG_FILTER')", A("GetTexParameter")},
      {"return gl.GetTexParameter('NOPE', 'NOPE')", "ENUM_ERROR"},
      {"gl.Hint('NOPE', nil)", A("Hint")}, {"gl.Hint('FOG_HINT', 'NOPE')", S("Hint")},
      {"gl.IsTexture()", A("IsTexture")},
      {"gl.Light('LIGHT0', nil, 1)", A("Light")}, {"gl.Light('NOPE', 'POSITION', nil)", S("Light")},
      {"gl.Light('LIGHT0', 'NOPE', 1)", S("Light")}, {"gl.Light('LIGHT0', 'SPOT_CUTOFF', 'x')", A("Light")},
      {"gl.LightModel(nil, 1)", A("LightModel")}, {"gl.LightModel('NOPE', 1)", S("LightModel")},
      {"gl.LightModel('LIGHT_MODEL_TWO_SIDE', 'TRUE')", A("LightModel")},
      {"gl.LineWidth()", A("LineWidth")},
      {"gl.LoadMatrix(1)", A("LoadMatrix")}, {"gl.LoadMatrix({1,2,3,4,5,6,7,8,9,10,11,12,13,14,15})", A("LoadMatrix")},
      {"gl.MultMatrix()", A("MultMatrix")}, {"gl.MultMatrix({1,2,3,4,5,6,7,8,9,10,11,12,13,14,15})", A("MultMatrix")},
      {"gl.Material('FRONT', {}, 1)", A("Material")}, {"gl.Material('NOPE', 'SHININESS', nil)", S("Material")},
      {"gl.Material('FRONT', 'SHININESS', 'LINEAR')", A("Material")},
      {"gl.Normal({0, 0})", A("Normal")}, {"gl.Normal(1, 2)", A("Normal")}, {"gl.Normal()", A("Normal")},
      {"gl.NormalPointer(1)", A("NormalPointer")},
      // the five-function rule: a non-number raises the string text
      {"gl.Ortho(0, 1, 0, 1, 0)", S("Ortho")}, {"gl.Ortho(0, 1, 0, 1, 0, 'x')", S("Ortho")},
      {"gl.PointSize('big')", S("PointSize")}, {"gl.PolygonOffset(1)", S("PolygonOffset")},
      {"gl.ReadPixels(0, 0, 1, 1, 'NOPE', nil)", A("ReadPixels")},
      {"gl.ReadPixels(0, 0, 1, 'x', 'RGBA', {})", A("ReadPixels")},
      {"gl.ReadPixels(0, 0, 1, 1, 'NOPE', {})", S("ReadPixels")},
      {"gl.Rotate(1, 2, 3)", A("Rotate")}, {"gl.Scale(1, 2)", A("Scale")}, {"gl.Scissor(0, 0, 1)", A("Scissor")},
      {"gl.StencilFunc('NOPE', nil, 1)", A("StencilFunc")},
      {"gl.StencilFunc('NOPE', 0, true)", S("StencilFunc")},
      {"gl.StencilFunc('ALWAYS', 0, true)", A("StencilFunc")},
      {"gl.StencilMask(true)", A("StencilMask")}, {"gl.StencilMask()", A("StencilMask")},
      {"gl.StencilOp('KEEP', 'KEEP')", A("StencilOp")}, {"gl.StencilOp('NOPE', 'KEEP', {})", A("StencilOp")},
      {"gl.StencilOp('KEEP', 'KEEP', 'NOPE')", S("StencilOp")},
      {"gl.TexCoordPointer(nil)", A("TexCoordPointer")}, {"gl.TexCoordPointer({1, 2})", A("TexCoordPointer")},
      {"gl.TexEnv(nil, 1)", A("TexEnv")}, {"gl.TexEnv('NOPE', 1)", S("TexEnv")},
      {"gl.TexEnv('TEXTURE_ENV_MODE', true)", A("TexEnv")},
      {"gl.Translate(1, 2)", A("Translate")},
      {"gl.VertexPointer('x')", A("VertexPointer")}, {"gl.VertexPointer({1, 2})", A("VertexPointer")},
      {"gl.Viewport(0, 0, 1)", A("Viewport")},
      {"gl.ClipPlane('CLIP_PLANE0', {1, 2, 3})", A("ClipPlane")},
      {"gl.ClipPlane('NOPE', {1, 2, 3})", A("ClipPlane")},
      {"gl.ClipPlane('NOPE', {1, 2, 3, 4})", S("ClipPlane")},
      {"gl.DeleteTextures(1)", A("DeleteTextures")},
      // functions without arguments test nothing and ignore what they are given
      {"gl.GetError() gl.Finish('x') gl.Flush({}) gl.LoadIdentity(1) gl.PushMatrix(true) gl.PopMatrix(nil) "
       "return gl.GetError('x')", "NO_ERROR"},
  });
}

// Arguments are converted to the OpenGL type of each parameter and read back with gl.Get to show
// what OpenGL received.
TEST_F(GlCommon, NumbersConvertByTheirOpenGLType) {
  // Worked truncation: 2.9 becomes 2, -3.9 + 20 = 16.1 becomes 16, 30.5 becomes 30 and 7.9 becomes
  // 7. 2^31 lies past GLint and lands on INT_MIN, a negative height that OpenGL refuses with
  // INVALID_VALUE, so the scissor box keeps its earlier value.
  expect_all({
      // numeric strings pass the number test; GLint truncates toward zero
      {"gl.Viewport('1', 2.9, -3.9 + 20, 30.5) return gl.Get('VIEWPORT')", "1 2 16 30"},
      {"gl.Scissor(0, 0, 2^31, 5) local e = gl.GetError() return {gl.Get('SCISSOR_BOX')}, e", "{0,0,64,48} INVALID_VALUE"},  // INT_MIN
      {"gl.ClearStencil(7.9) return gl.Get('STENCIL_CLEAR_VALUE')", "7"},
      {"gl.ClearColor(0.5, '0.25', 1, 0) return gl.Get('COLOR_CLEAR_VALUE')", "0.5 0.25 1 0"},
      {"gl.AlphaFunc('GREATER', 0.5) return gl.Get('ALPHA_TEST_FUNC'), gl.Get('ALPHA_TEST_REF')", "516 0.5"},
      {"gl.DepthRange(0.25, 0.75) return gl.Get('DEPTH_RANGE')", "0.25 0.75"},
      {"gl.ClearDepth(0.5) return gl.Get('DEPTH_CLEAR_VALUE')", "0.5"},
      {"gl.LineWidth(2) return gl.Get('LINE_WIDTH')", "2"},
      {"gl.PointSize(3) return gl.Get('POINT_SIZE')", "3"},
      {"gl.PolygonOffset(1.5, 2) return gl.Get('POLYGON_OFFSET_FACTOR'), gl.Get('POLYGON_OFFSET_UNITS')", "1.5 2"},
      {"gl.BlendFunc('SRC_ALPHA', 'ONE_MINUS_SRC_ALPHA') return gl.Get('BLEND_SRC'), gl.Get('BLEND_DST')", "770 771"},
      {"gl.Hint('FOG_HINT', 'NICEST') return gl.Get('FOG_HINT')", "4354"},
      {"gl.StencilOp('KEEP', 'INCR', 'REPLACE') return gl.Get('STENCIL_FAIL'), gl.Get('STENCIL_PASS_DEPTH_FAIL'), gl.Get('STENCIL_PASS_DEPTH_PASS')", "7680 7682 7681"},
      {"gl.DepthMask(false) local off = gl.Get('DEPTH_WRITEMASK') gl.DepthMask(true) return off, gl.Get('DEPTH_WRITEMASK')", "0 1"},
      {"gl.MatrixMode('PROJECTION') local m = gl.Get('MATRIX_MODE') gl.MatrixMode('MODELVIEW') return m", "5889"},
      {"gl.Enable('CULL_FACE') gl.CullFace('FRONT') gl.FrontFace('CW') return gl.IsEnabled('CULL_FACE'), gl.Get('CULL_FACE_MODE'), gl.Get('FRONT_FACE')", "true 1028 2304"},
      {"gl.ShadeModel('FLAT') gl.DepthFunc('ALWAYS') gl.LogicOp('XOR') return gl.Get('SHADE_MODEL'), gl.Get('DEPTH_FUNC'), gl.Get('LOGIC_OP_MODE')", "7424 519 5382"},
      {"gl.EnableClientState('VERTEX_ARRAY') local on = gl.IsEnabled('VERTEX_ARRAY') gl.DisableClientState('VERTEX_ARRAY') return on, gl.IsEnabled('VERTEX_ARRAY')", "true false"},
  });
}

// Get shapes its answer from how many values a parameter has, whether it is a mask, or a preset
// answer it gives without asking OpenGL.
TEST_F(GlCommon, GetAnswersByCountMaskAndPreset) {
  // Masks come back as sixteen binary digits with the lowest bit last. 4294967295 and 5e9 both
  // show all ones. '11110000' reads as binary 240, 240.7 truncates to the same 240, and '255' is
  // not binary, so it gives zero. LINEAR is answered with the preset 1234.
  expect_all({
      {"gl.Viewport(0, 0, 64, 48) return gl.Get('VIEWPORT')", "0 0 64 48"},
      {"gl.LoadIdentity() return gl.Get('MODELVIEW_MATRIX')", "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"},
      {"gl.Enable('DEPTH_TEST') return gl.Get('DEPTH_TEST')", "1"},
      {"gl.Disable('DEPTH_TEST') return gl.Get('DEPTH_TEST')", "0"},
      {"gl.StencilMask(4294967295) return gl.Get('STENCIL_WRITEMASK')", "1111111111111111"},
      {"gl.StencilMask('11110000') return gl.Get('STENCIL_WRITEMASK')", "0000000011110000"},
      {"gl.StencilMask(240.7) return gl.Get('STENCIL_WRITEMASK')", "0000000011110000"},
      {"gl.StencilMask('255') return gl.Get('STENCIL_WRITEMASK')", "0000000000000000"},
      {"gl.StencilFunc('EQUAL', 3, '1111') return gl.Get('STENCIL_FUNC'), gl.Get('STENCIL_REF'), gl.Get('STENCIL_VALUE_MASK')", "514 3 0000000000001111"},
      {"gl.StencilFunc('NEVER', 1, 5e9) return gl.Get('STENCIL_VALUE_MASK')", "1111111111111111"},
      {"return gl.Get('LINE_STIPPLE_PATTERN')", "1111111111111111"},
      {"return gl.Get('LINEAR')", "1234"},
      {"return gl.Get('CURRENT_COLOR')", "1 1 1 1"},
      {"return gl.Get('CURRENT_NORMAL')", "0 0 1"},
      // a parameter with two values that the count table gives one: only the first returns
      {"return select('#', gl.Get('LINE_WIDTH_RANGE'))", "1"},
      // names joined by "," reach any parameter, here COMPRESSED_TEXTURE_FORMATS
      {"return select('#', gl.Get('TRUE,NEVER,EQUAL,FRONT_LEFT,COLOR_ARRAY_SIZE,PIXEL_MODE_BIT'))", "1"},
  });
}

// Get's log output and its effect on OpenGL's error flag, checked line by line.
TEST_F(GlCommon, GetLogsItsFourLinesAndTakesTheErrorFlag) {
  // Static so the capture-free lambda below can reach it; it outlives each run, so it is cleared
  // first.
  static std::vector<std::string> lines;
  lines.clear();
  LogToFunction([](std::string const& line) { lines.push_back(line); }, false);
  EXPECT_EQ("1234", eval("return gl.Get('LINEAR')"));
  // One Get logs four lines: an allocation of 8 bytes for its single value, the query line, the
  // value, and the error flag read afterwards. LINEAR is not a parameter OpenGL knows, so the flag
  // is 1280 even though the preset 1234 is returned.
  EXPECT_EQ((std::vector<std::string>{"mallocing 8\n", "GLGET2 3384 9729 1234.000000\n", "1234.000000\n",
                                      "err 1280\n"}),
            lines);
  // Only the lines of the next chunk must be counted.
  lines.clear();
  EXPECT_EQ("4", eval("return gl.Get('STENCIL_WRITEMASK') and select('#', gl.Get('VIEWPORT'))"));
  EXPECT_EQ(4u, lines.size());  // the mask query logs nothing
  // 32 bytes is VIEWPORT's four values at the 8 bytes per value seen above.
  EXPECT_EQ("mallocing 32\n", lines[0]);
  // A valid query leaves the flag at zero, and the flag line is always the last of the four.
  EXPECT_EQ("err 0\n", lines[3]);
  lines.clear();
  // Reading the flag clears it, so a second GetError finds nothing.
  EXPECT_EQ("INVALID_ENUM NO_ERROR", eval("gl.Enable('LINEAR') local e = gl.GetError() return e, gl.GetError()"));
  // Get reads the flag while logging it and so clears it. The refused Enable is therefore
  // invisible to the GetError that follows.
  EXPECT_EQ("NO_ERROR", eval("gl.Enable('LINEAR') gl.Get('BLEND') return gl.GetError()"));
  EXPECT_EQ("err 1280\n", lines.back());  // the refused Enable, seen by Get's log line
  // Joined names make one combined value, which Enable refuses like any unknown enumerant.
  EXPECT_EQ("INVALID_ENUM", eval("gl.Enable('TEXTURE_2D,BLEND') return gl.GetError()"));
  EXPECT_EQ("INVALID_VALUE", eval("gl.LineWidth(-1) return gl.GetError()"));
}

// ReadPixels writes into the given Lua table only the values OpenGL actually produced, and raises
// before touching the table when the count cannot be held.
TEST_F(GlCommon, ClearClearsEveryBufferNamedAndReadPixelsFillsTheTable) {
  // The depth is rounded to three places because the depth buffer stores 0.5 only approximately. A
  // 2 by 1 RGB read gives 6 values. A width of 0 writes nothing, and -1 draws OpenGL's
  // INVALID_VALUE while the table stays empty. 30000 by 30000 RGBA is 3.6e9 values, too many, so
  // the table keeps its one element. The skip-rows and row-length product overflows the offset;
  // the message is compared from its eighth character on, and both PixelStore values are reset
  // afterwards so later reads are unaffected.
  expect_all({
      {"gl.ClearColor(1, 0, 0, 1) gl.ClearDepth(0.5) gl.Clear('COLOR_BUFFER_BIT,DEPTH_BUFFER_BIT') "
       "local c, d = {}, {} gl.ReadPixels(3, 4, 1, 1, 'RGBA', c) gl.ReadPixels(3, 4, 1, 1, 'DEPTH_COMPONENT', d) "
       "return c, #d, math.floor(d[1] * 1000 + 0.5) / 1000", "{1,0,0,1} 1 0.5"},
      // a small table grows to all the values read; elements past them stay
      {"gl.ClearColor(0, 1, 0, 1) gl.Clear('COLOR_BUFFER_BIT') local t = {} gl.ReadPixels(0, 0, 2, 1, 'RGB', t) return t", "{0,1,0,0,1,0}"},
      {"local t = {9, 9, 9, 9, 9, 9} gl.ReadPixels(0, 0, 1, 1, 'RGBA', t) return t", "{0,1,0,1,9,9}"},
      {"local t = {} gl.ReadPixels(0, 0, 0, 5, 'RGBA', t) gl.ReadPixels(0, 0, -1, 5, 'RGBA', t) return t, gl.GetError()", "{} INVALID_VALUE"},
      // what is no pixel format makes OpenGL write nothing, and nothing comes back
      {"local t = {} gl.ReadPixels(0, 0, 2000, 2000, 'FOG', t) return #t, gl.GetError()", "0 INVALID_ENUM"},
      {"local t = {5, 'x'} gl.ReadPixels(0, 0, 1, 1, 'LINEAR', t) return #t, t[1], t[2], gl.GetError()", "2 5 x INVALID_ENUM"},
      // more values than a table holds, or than a size can count: the argument text, the table as it was
      {"local t = {5} local ok = pcall(gl.ReadPixels, 0, 0, 30000, 30000, 'RGBA', t) return ok, #t, t[1]", "false 1 5"},
      {"gl.ReadPixels(0, 0, 2^31 - 1, 2^31 - 1, 'RGBA', {})", A("ReadPixels")},
      {"gl.PixelStore('PACK_SKIP_ROWS', 2^30) gl.PixelStore('PACK_ROW_LENGTH', 2^30) "
       "local ok, e = pcall(gl.ReadPixels, 0, 0, 1, 1, 'RGBA', {}) "
       "gl.PixelStore('PACK_SKIP_ROWS', 0) gl.PixelStore('PACK_ROW_LENGTH', 0) return e", A("ReadPixels").substr(7)},
  });
  // The pack state decides how much OpenGL writes: rows padded and skipped rows.
  glPixelStorei(GL_PACK_ALIGNMENT, 8);
  // With alignment 8, each three-value row is padded to four, and the skipped row is written too:
  // three rows of four values give 12.
  glPixelStorei(GL_PACK_SKIP_ROWS, 1);
  EXPECT_EQ("12", eval("local t = {} gl.ReadPixels(0, 0, 1, 2, 'RGB', t) return #t"));  // rows of 4, 4 and 4
  // Puts back OpenGL's default pack state, because the context is shared with the tests that
  // follow.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
}

// Pointer setters keep their Lua array in a held copy; GetPointer reads back only from inside that
// copy.
TEST_F(GlCommon, PointerSettersHoldTheirArrayAndGetPointerReadsInsideIt) {
  // A table of tables sets the size from its inner tables and the type to doubles (5130). A count
  // past the held end stops at the end, as 100 gives the six values. Counts of 0 or below give an
  // empty table. In a mixed array, each top-level entry is one value and a table or a non-number
  // entry reads as 0. A null pointer returns nothing at all.
  expect_all({
      {"gl.VertexPointer({{0, 0}, {1, 0}, {1, 1}}) return gl.Get('VERTEX_ARRAY_SIZE'), gl.Get('VERTEX_ARRAY_TYPE'), gl.GetPointer('VERTEX_ARRAY_POINTER', 6)",
       "2 5130 {0,0,1,0,1,1}"},
      {"gl.VertexPointer({5, 6, 7, 8, 9, 10}, 3) return gl.Get('VERTEX_ARRAY_SIZE'), gl.GetPointer('VERTEX_ARRAY_POINTER', 2)", "3 {5,6}"},
      // a failed call leaves the held array and OpenGL's pointer as they were
      {"pcall(gl.VertexPointer, {1, 2}) return gl.Get('VERTEX_ARRAY_SIZE'), gl.GetPointer('VERTEX_ARRAY_POINTER', 100)", "3 {5,6,7,8,9,10}"},
      {"return gl.GetPointer('VERTEX_ARRAY_POINTER', 0), gl.GetPointer('VERTEX_ARRAY_POINTER', -3)", "{} {}"},
      {"gl.VertexPointer({{5, 6}, {7, 8}}) return gl.GetPointer('VERTEX_ARRAY_POINTER', 2)", "{5,6}"},
      {"gl.NormalPointer({1, 0, 0, 0, 1, 0, 0, 0, 1}) return gl.GetPointer('NORMAL_ARRAY_POINTER', 9)", "{1,0,0,0,1,0,0,0,1}"},
      {"gl.NormalPointer({{0, 0, 1}, {0, 1, 0}}) return gl.GetPointer('NORMAL_ARRAY_POINTER', 9)", "{0,0,1,0,1,0}"},
      {"gl.NormalPointer({{0, 0, 1}, 5, 'x'}) return gl.GetPointer('NORMAL_ARRAY_POINTER', 9)", "{0,5,0}"},
      {"gl.ColorPointer({{1, 0, 0, 1}}) return gl.Get('COLOR_ARRAY_SIZE'), gl.GetPointer('COLOR_ARRAY_POINTER', 4)", "4 {1,0,0,1}"},
      {"gl.TexCoordPointer({0.5, 1}, 2) return gl.Get('TEXTURE_COORD_ARRAY_SIZE'), gl.GetPointer('TEXTURE_COORD_ARRAY_POINTER', 5)", "2 {0.5,1}"},
      {"return gl.GetPointer('SELECTION_BUFFER_POINTER', 4)", ""},  // a null pointer
  });
  // Bytes for the edge flags, doubles for the rest: never past the held array's end.
  static gl_binding::HeldArray bytes;
  // Twelve bytes, each set to i * 20, so the values read back can be checked one by one.
  unsigned char* flags = static_cast<unsigned char*>(std::malloc(12));
  for (int i = 0; i < 12; ++i) flags[i] = static_cast<unsigned char>(i * 20);
  // Registers the buffer as a held array; GetPointer reads nothing outside held arrays.
  bytes.Hold(flags, 12);
  glEdgeFlagPointer(0, flags);
  // The same twelve bytes are read as doubles for the vertex pointer: only one whole 8-byte double
  // fits, so asking for 5 returns 1. The edge flags are bytes, so asking for 50 stops at the 12
  // held.
  glVertexPointer(2, GL_DOUBLE, 0, flags);
  EXPECT_EQ("{0,20,40,60,80,100,120,140,160,180,200,220} 1",
            eval("return gl.GetPointer('EDGE_FLAG_ARRAY_POINTER', 50), #gl.GetPointer('VERTEX_ARRAY_POINTER', 5)"));
  // OpenGL's pointer at nothing: no result. At an array no setter holds: nothing is read.
  glVertexPointer(2, GL_DOUBLE, 0, nullptr);
  // A null OpenGL pointer yields no return value at all, unlike the empty table below.
  EXPECT_EQ("0", eval("return select('#', gl.GetPointer('VERTEX_ARRAY_POINTER', 2))"));
  static GLdouble foreign[4] = {1, 2, 3, 4};
  // This array was never given through a setter, so it is not held and GetPointer returns an empty
  // table without reading it.
  glVertexPointer(2, GL_DOUBLE, 0, foreign);
  EXPECT_EQ("{}", eval("return gl.GetPointer('VERTEX_ARRAY_POINTER', 2)"));
}

// DrawArrays and DrawElements raise the argument text whenever an enabled array would be read past
// the end of its held array.
TEST_F(GlCommon, ArrayDrawsReadOnlyInsideTheHeldArrays) {
  // Clears the normal pointer the previous test set through a setter, so the case of an enabled
  // array without a setter starts from a null pointer.
  glNormalPointer(GL_DOUBLE, 0, nullptr);
  // Three vertices: a count of 4, a start of 1 with count 3, and a start of -1 each reach outside
  // them, as does index 3. A count of 0 and an empty index list draw nothing. A count of -1 is
  // left to OpenGL, which reports INVALID_VALUE. A size of 4 over three values cannot hold even
  // one vertex. A single held normal covers vertex 0 only, so a count of 2 raises.
  expect_all({
      {"gl.VertexPointer({{0, 0}, {1, 0}, {1, 1}}) gl.EnableClientState('VERTEX_ARRAY') "
       "gl.DrawArrays('TRIANGLES', 0, 3) gl.DrawElements('TRIANGLES', {2, 1, 0}) return gl.GetError()", "NO_ERROR"},
      {"gl.DrawArrays('TRIANGLES', 0, 4)", A("DrawArrays")},
      {"gl.DrawArrays('TRIANGLES', 1, 3)", A("DrawArrays")},
      {"gl.DrawArrays('TRIANGLES', -1, 3)", A("DrawArrays")},
      {"gl.DrawArrays('TRIANGLES', 0, 0) gl.DrawElements('TRIANGLES', {}) return gl.GetError()", "NO_ERROR"},
      {"gl.DrawArrays('TRIANGLES', 0, -1) return gl.GetError()", "INVALID_VALUE"},
      {"gl.DrawElements('TRIANGLES', {0, 1, 3})", A("DrawElements")},
      {"gl.DrawElements('POINTS', {65538}) return gl.GetError()", "NO_ERROR"},  // low 16 bits: 2, inside
      {"gl.VertexPointer({1, 2, 3}, 4) gl.DrawArrays('POINTS', 0, 1)", A("DrawArrays")},
      // an enabled array whose pointer no setter gave
      {"gl.VertexPointer({{0, 0}, {1, 0}, {1, 1}}) gl.EnableClientState('NORMAL_ARRAY') gl.DrawArrays('POINTS', 0, 1)", A("DrawArrays")},
      {"gl.NormalPointer({0, 0, 1}) gl.DrawArrays('POINTS', 0, 1) gl.DrawArrays('POINTS', 0, 2)", A("DrawArrays")},
      {"gl.DisableClientState('NORMAL_ARRAY') gl.DrawArrays('POINTS', 0, 3) return gl.GetError()", "NO_ERROR"},
  });
  // FOG_COORD_ARRAY and SECONDARY_COLOR_ARRAY have no name, but names joined by "," spell them.
  expect_all({
      {"gl.EnableClientState('RGB5_A1,FRONT_LEFT') gl.DrawArrays('POINTS', 0, 1)", A("DrawArrays")},
      {"gl.DisableClientState('RGB5_A1,FRONT_LEFT') gl.EnableClientState('TEXTURE_BLUE_SIZE,FRONT_LEFT') "
       "gl.DrawElements('POINTS', {0})", A("DrawElements")},
      {"gl.DisableClientState('TEXTURE_BLUE_SIZE,FRONT_LEFT') gl.DrawArrays('POINTS', 0, 1) gl.DisableClientState('VERTEX_ARRAY') "
       "return gl.GetError()", "NO_ERROR"},
  });
  // The joined names must have reached and then disabled both arrays, leaving no client state for
  // later tests.
  EXPECT_FALSE(glIsEnabled(GL_FOG_COORD_ARRAY) || glIsEnabled(GL_SECONDARY_COLOR_ARRAY));
}

// Queries with a fixed number of values: short input tables are padded with zeros, extra entries
// are dropped, and enumerant answers come back as names.
TEST_F(GlCommon, QueriesWithFixedSizesAndTheirNames) {
  // A refused TexEnv leaves the mode unchanged. A refused GetLight returns one zero and sets
  // INVALID_ENUM. GetString returns nil for a name it does not accept.
  expect_all({
      {"return gl.GetTexEnv('TEXTURE_ENV_MODE')", "MODULATE"},
      {"gl.TexEnv('TEXTURE_ENV_MODE', 'REPLACE') return gl.GetTexEnv('TEXTURE_ENV_MODE')", "REPLACE"},
      {"gl.TexEnv('TEXTURE_ENV_MODE', 'NOPE') return gl.GetError(), gl.GetTexEnv('TEXTURE_ENV_MODE')", "INVALID_ENUM REPLACE"},
      {"gl.TexEnv('TEXTURE_ENV_COLOR', {0.5, 0.25}) return gl.GetTexEnv('TEXTURE_ENV_COLOR')", "{0.5,0.25,0,0}"},
      {"gl.TexEnv('TEXTURE_ENV_COLOR', {1, 1, 1, 1, 7}) return gl.GetTexEnv('TEXTURE_ENV_COLOR')", "{1,1,1,1}"},
      {"return gl.GetLight('LIGHT0', 'POSITION'), gl.GetLight('LIGHT0', 'SPOT_CUTOFF'), gl.GetLight('LIGHT0', 'SPOT_DIRECTION')", "{0,0,1,0} {180} {0,0,-1}"},
      {"gl.Light('LIGHT0', 'POSITION', {1, 2}) gl.Light('LIGHT0', 'SPOT_CUTOFF', 45) "
       "return gl.GetLight('LIGHT0', 'POSITION'), gl.GetLight('LIGHT0', 'SPOT_CUTOFF')", "{1,2,0,0} {45}"},
      {"return gl.GetLight('LIGHT0', 'FOG'), gl.GetError()", "{0} INVALID_ENUM"},
      {"gl.Material('FRONT', 'SHININESS', 10) gl.Material('FRONT', 'AMBIENT', {0.5}) "
       "return gl.GetMaterial('FRONT', 'SHININESS'), gl.GetMaterial('FRONT', 'AMBIENT'), gl.GetMaterial('FRONT', 'COLOR_INDEXES')", "{10} {0.5,0,0,0} {0,1,1}"},
      {"gl.LightModel('LIGHT_MODEL_AMBIENT', {0.25, 0.5, 0.75, 1}) gl.LightModel('LIGHT_MODEL_TWO_SIDE', 1) "
       "return {gl.Get('LIGHT_MODEL_AMBIENT')}, gl.Get('LIGHT_MODEL_TWO_SIDE')", "{0.25,0.5,0.75,1} 1"},
      {"gl.Fog('FOG_MODE', 'LINEAR') gl.Fog('FOG_DENSITY', '0.5') gl.Fog('FOG_COLOR', {1, 0.5}) "
       "return gl.Get('FOG_MODE'), gl.Get('FOG_DENSITY'), gl.Get('FOG_COLOR')", "9729 0.5 1 0.5 0 0"},
      {"gl.ClipPlane('CLIP_PLANE0', {1, 2, 3, 4, 5}) return gl.GetClipPlane('CLIP_PLANE0')", "{1,2,3,4}"},
      {"return type(gl.GetString('VENDOR')), gl.GetString('LINEAR')", "string nil"},
  });
}

// Texture names, binding, parameter queries and deletion.
TEST_F(GlCommon, TexturesAndTheirParameters) {
  // GenTextures gives an empty table for 0 and for -2, and -2 also sets INVALID_VALUE. A new
  // texture bound to TEXTURE_2D shows OpenGL's defaults. The four-integer swizzle query answers
  // only its first value as a name. DeleteTextures skips entries that are not valid names without
  // setting an error.
  expect_all({
      {"return gl.GenTextures(0), gl.GenTextures(-2), gl.GetError()", "{} {} INVALID_VALUE"},
      {"local t = gl.GenTextures(2) return #t, t[1] ~= t[2], t[1] > 0", "2 true true"},
      {"local t = gl.GenTextures(1) gl.BindTexture('TEXTURE_2D', t[1]) local bound = gl.IsTexture(t[1]) "
       "local r = {gl.GetTexParameter('TEXTURE_2D', 'TEXTURE_MIN_FILTER'), gl.GetTexParameter('TEXTURE_2D', 'TEXTURE_MAG_FILTER'), "
       "gl.GetTexParameter('TEXTURE_2D', 'TEXTURE_WRAP_S')} "
       "local border, priority = gl.GetTexParameter('TEXTURE_2D', 'TEXTURE_BORDER_COLOR'), gl.GetTexParameter('TEXTURE_2D', 'TEXTURE_PRIORITY') "
       "gl.DeleteTextures({t[1]}) return bound, table.concat(r, ' '), border, priority, gl.IsTexture(t[1])",
       "true NEAREST_MIPMAP_LINEAR LINEAR REPEAT {0,0,0,0} 1 false"},
      // a refused query writes nothing: the answer reads as ENUM_ERROR
      {"return gl.GetTexParameter('TEXTURE_2D', 'FOG'), gl.GetError()", "ENUM_ERROR INVALID_ENUM"},
      // TEXTURE_SWIZZLE_RGBA (four integers), spelled with bit names
      {"return gl.GetTexParameter('TEXTURE_2D', 'NEVER,EQUAL,GREATER,FRONT_LEFT,EXP,RENDER_MODE,LUMINANCE8')", "RED"},
      {"gl.DeleteTextures({}) gl.DeleteTextures({-1, 'x'}) return gl.GetError()", "NO_ERROR"},
  });
}

// Mesa searches all 2^32 texture keys for a block of none once a name at the top of the
// range has been bound: tens of seconds in one call. A hang of that size fails here at
// once rather than holding the run.
TEST_F(GlCommon, NoTexturesAskedForAfterTheHighestNameReturnAtOnce) {
  // If the chunk below hangs, SIGALRM ends the process after 20 seconds with a message.
  struct sigaction hang{};
  // A capture-free lambda converts to the plain function pointer sa_handler needs. It calls only
  // write and _exit, both async-signal-safe.
  hang.sa_handler = [](int) {
    // The message is written without its terminating zero, hence sizeof text - 1.
    static char const text[] = "gl.GenTextures(0) still running after 20 s\n";
    (void)!write(STDERR_FILENO, text, sizeof text - 1);
    _exit(1);
  };
  // The handler in place before is kept so it can be put back once the test is over.
  struct sigaction previous{};
  sigaction(SIGALRM, &hang, &previous);
  alarm(20);
  // 4294967295 is the highest 32-bit name. It is unbound and deleted again so no later test
  // inherits a texture at the top of the range.
  expect_all({
      {"gl.BindTexture('TEXTURE_2D', 4294967295) local none = gl.GenTextures(0) "
       "gl.BindTexture('TEXTURE_2D', 0) gl.DeleteTextures({4294967295}) return none, gl.GetError()", "{} NO_ERROR"},
  });
  // Cancels the pending alarm before restoring the old handler, so a late SIGALRM never reaches
  // this test's handler.
  alarm(0);
  sigaction(SIGALRM, &previous, nullptr);
}

// Normal, matrix loading and the matrix builders, read back as column-major matrices.
TEST_F(GlCommon, NormalAndTheMatrixLoaders) {
  // Extra entries beyond three normal values or sixteen matrix values are ignored. Scale 2
  // followed by Translate(1, 2, 3) puts 2 4 6 into the translation column, because the translation
  // is scaled. For Ortho(0, 2, 0, 2, -1, 1), m[1] = 2/2 = 1 and m[13] = -(2 + 0)/2 = -1. For
  // Frustum with near 1 and far 3, f[11] = -(3 + 1)/2 = -2 and f[15] = -2·3·1/2 = -3. The mode is
  // set back to MODELVIEW afterwards.
  expect_all({
      {"gl.Normal(0, 1, 0) return gl.Get('CURRENT_NORMAL')", "0 1 0"},
      {"gl.Normal({1, 0, 0, 9}) return gl.Get('CURRENT_NORMAL')", "1 0 0"},
      {"gl.Normal('0', '0', '-1') return gl.Get('CURRENT_NORMAL')", "0 0 -1"},
      {"gl.LoadMatrix({1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,99}) return gl.Get('MODELVIEW_MATRIX')",
       "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16"},
      {"gl.LoadIdentity() gl.MultMatrix({2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1}) gl.Translate(1, 2, 3) return gl.Get('MODELVIEW_MATRIX')",
       "2 0 0 0 0 2 0 0 0 0 2 0 2 4 6 1"},
      {"gl.LoadIdentity() gl.Scale(2, 3, 4) return gl.Get('MODELVIEW_MATRIX')", "2 0 0 0 0 3 0 0 0 0 4 0 0 0 0 1"},
      {"gl.LoadIdentity() gl.PushMatrix() gl.Rotate(90, 0, 0, 1) gl.PopMatrix() return gl.Get('MODELVIEW_MATRIX')",
       "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"},
      {"gl.MatrixMode('PROJECTION') gl.LoadIdentity() gl.Ortho(0, 2, 0, 2, -1, 1) local m = {gl.Get('PROJECTION_MATRIX')} "
       "gl.LoadIdentity() gl.Frustum(-1, 1, -1, 1, 1, 3) local f = {gl.Get('PROJECTION_MATRIX')} gl.LoadIdentity() gl.MatrixMode('MODELVIEW') "
       "return m[1], m[13], f[11], f[15]", "1 -1 -2 -3"},
  });
}

}  // namespace
