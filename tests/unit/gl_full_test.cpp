// The rest of the OpenGL 1.1 set of `gl`, run against a real OpenGL context: error texts
// and their order, the forms the vertex-like functions pick, and what OpenGL then holds
// (display lists, evaluators, feedback of the vertices drawn, pixel state, held arrays).
#include <GL/gl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/unit/gl_fixture.h"

namespace {

std::string A(char const* f) { return argument_text(f); }
std::string S(char const* f) { return string_text(f); }

// One sequence of gl calls, then one array draw that the binding must refuse (it would
// read past a held array) or pass.
struct DrawAfter {
  char const* steps;
  char const* draw;  // a function of gl and its arguments, called through pcall
  bool passes;
};

// Helpers for the sequences: `two` and `one` hold that many vertices without enabling
// them, `four` holds four and enables them; `fog` and `secondary` spell the two client
// arrays no function of gl points anywhere.
constexpr char kArrayPrelude[] = R"(
  local function two() gl.VertexPointer({{0, 0}, {1, 1}}) end
  local function one() gl.VertexPointer({{7, 8}}) gl.EnableClientState('VERTEX_ARRAY') end
  local function four() gl.VertexPointer({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) gl.EnableClientState('VERTEX_ARRAY') end
  local function begin_list(n) gl.NewList(n or 1, 'COMPILE') gl.Begin('POINTS') gl.EndList() end
  local fog = 'HINT_BIT,STENCIL_BUFFER_BIT,LIGHTING_BIT,POLYGON_STIPPLE_BIT,LINE_BIT,POINT_BIT,CURRENT_BIT'
  local secondary = 'HINT_BIT,STENCIL_BUFFER_BIT,LIGHTING_BIT,POLYGON_STIPPLE_BIT,POLYGON_BIT,LINE_BIT,POINT_BIT'
)";

// Closes what a sequence left open and disables every client array again.
constexpr char kArrayCleanup[] = R"(
  gl.EndList() gl.End() gl.ListBase(0) gl.DeleteLists(1, 3) gl.DeleteLists(40, 1)
  while gl.GetArray('CLIENT_ATTRIB_STACK_DEPTH')[1] > 0 do gl.PopClientAttrib() end
  for _, a in ipairs({'VERTEX_ARRAY', 'NORMAL_ARRAY', 'COLOR_ARRAY', 'INDEX_ARRAY', 'TEXTURE_COORD_ARRAY',
                      'EDGE_FLAG_ARRAY', fog, secondary}) do gl.DisableClientState(a) end
  while gl.GetError() ~= 'NO_ERROR' do end
)";

class GlFull : public GlTest {
 protected:
  // Identity matrices, the whole window, the full depth range, no culling: what other
  // tests in the same process left behind does not move the vertices.
  void plain_transform() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, 64, 48);
    glDepthRange(0, 1);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  }

  // Runs `chunk` in FEEDBACK mode and returns what OpenGL wrote: each vertex as window
  // x, y, z after its token.
  std::vector<float> feedback(std::string const& chunk) {
    plain_transform();
    EXPECT_EQ("", eval("gl.FeedbackBuffer(256, '3D') gl.RenderMode('FEEDBACK')"));
    std::string result = eval(chunk);
    EXPECT_EQ("", result) << chunk;
    GLint written = glRenderMode(GL_RENDER);
    void* buffer = nullptr;
    glGetPointerv(GL_FEEDBACK_BUFFER_POINTER, &buffer);
    float const* values = static_cast<float const*>(buffer);
    return std::vector<float>(values, values + std::max(written, 0));
  }

  // Runs each sequence and its draw in a fresh client state, and expects the draw to pass
  // or to be refused.
  void expect_draws(std::vector<DrawAfter> const& sequences) {
    for (DrawAfter const& s : sequences) {
      std::string chunk = std::string(kArrayPrelude) + s.steps + " local ok = pcall(" + s.draw + ") " +
                          kArrayCleanup + " return ok";
      EXPECT_EQ(s.passes ? "true" : "false", eval(chunk)) << s.steps << " then " << s.draw;
    }
  }

  GLint integer(GLenum pname) {
    GLint value[16] = {};
    glGetIntegerv(pname, value);
    return value[0];
  }
};

using F = std::vector<float>;

TEST_F(GlFull, EveryFunctionRaisesItsTextsInItsOrder) {
  expect_all({
      // op is converted and tested before value is tested
      {"gl.Accum('NOPE', nil)", S("Accum")}, {"gl.Accum('ADD', 'x')", A("Accum")}, {"gl.Accum()", A("Accum")},
      {"gl.ArrayElement('x')", A("ArrayElement")}, {"gl.Begin()", A("Begin")}, {"gl.Begin('NOPE')", S("Begin")},
      {"gl.Bitmap(0, 0, 0, 0, 5)", A("Bitmap")}, {"gl.Bitmap(0, 0, 0, 0, {1, 2})", A("Bitmap")},
      {"gl.Bitmap(0, 0, 0, 'x', {{1}})", A("Bitmap")}, {"gl.CallList('x')", A("CallList")},
      {"gl.CallLists(1)", A("CallLists")}, {"gl.ClearAccum(0, 0, 0)", A("ClearAccum")},
      {"gl.ClearIndex()", A("ClearIndex")}, {"gl.ColorMaterial('NOPE', {})", A("ColorMaterial")},
      {"gl.ColorMaterial('FRONT', 'NOPE')", S("ColorMaterial")},
      {"gl.CopyPixels(0, 0, 1, 1, 'NOPE')", S("CopyPixels")}, {"gl.CopyPixels(0, 0, 1, 'NOPE', 'COLOR')", A("CopyPixels")},
      {"gl.DeleteLists(1)", A("DeleteLists")}, {"gl.DrawBuffer('NOPE')", S("DrawBuffer")},
      // the table is read before the format's conversion is tested
      {"gl.DrawPixels(1, 1, 'NOPE', {1, 1, 1, 1})", S("DrawPixels")}, {"gl.DrawPixels(1, 1, 'NOPE', 5)", A("DrawPixels")},
      {"gl.DrawPixels(1, 'x', 'RGBA', {})", A("DrawPixels")},
      {"gl.EdgeFlag(1)", A("EdgeFlag")}, {"gl.EdgeFlag()", A("EdgeFlag")}, {"gl.EdgeFlagPointer(true)", A("EdgeFlagPointer")},
      {"gl.EvalMesh('LINE', 'x', 10)", A("EvalMesh")}, {"gl.EvalMesh('NOPE', 0, 10)", S("EvalMesh")},
      {"gl.EvalMesh('LINE', 0)", A("EvalMesh")}, {"gl.EvalMesh(nil, 0, 10)", A("EvalMesh")},
      {"gl.EvalMesh('NOPE', 0, 10, 'x')", A("EvalMesh")}, {"gl.EvalPoint('x')", A("EvalPoint")},
      {"gl.EvalPoint(1, 'x')", A("EvalPoint")}, {"gl.GenLists()", A("GenLists")},
      {"gl.IndexMask(true)", A("IndexMask")}, {"gl.IndexPointer(5)", A("IndexPointer")},
      {"gl.IsList()", A("IsList")}, {"gl.LineStipple(1, true)", A("LineStipple")},
      {"gl.LineStipple('x', 1)", A("LineStipple")}, {"gl.ListBase()", A("ListBase")}, {"gl.LoadName({})", A("LoadName")},
      {"gl.Map('NOPE', 0, 1, {})", S("Map")}, {"gl.Map('NOPE', 0, 'x', {})", A("Map")},
      // points are tested after the target's conversion
      {"gl.Map('NOPE', 0, 1, 5)", S("Map")}, {"gl.Map('MAP1_VERTEX_3', 0, 1, 5)", A("Map")},
      {"gl.Map('MAP2_VERTEX_3', 0, 1, 0, 1, {1, 2})", A("Map")}, {"gl.Map('MAP2_VERTEX_3', 0, 1, 0, 'x', {{1}})", A("Map")},
      {"gl.MapGrid(10, 0)", A("MapGrid")}, {"gl.MapGrid(10, 0, 1, 10, 0, 'x')", A("MapGrid")},
      {"gl.NewList(1, 'NOPE')", S("NewList")}, {"gl.NewList('x', 'NOPE')", A("NewList")},
      {"gl.PassThrough('x')", S("PassThrough")}, {"gl.PassThrough()", S("PassThrough")},
      // the map's conversion is tested after the table's kind, before the table is read
      {"gl.PixelMap('NOPE', 5)", A("PixelMap")}, {"gl.PixelMap('NOPE', {})", S("PixelMap")},
      {"gl.PixelTransfer('NOPE', nil)", S("PixelTransfer")}, {"gl.PixelTransfer('RED_SCALE', 'x')", A("PixelTransfer")},
      {"gl.PixelZoom(1, 'x')", S("PixelZoom")}, {"gl.PixelZoom(1)", S("PixelZoom")},
      {"gl.PolygonMode('FRONT', 'NOPE')", S("PolygonMode")}, {"gl.PolygonMode('FRONT')", A("PolygonMode")},
      {"gl.PolygonStipple(5)", A("PolygonStipple")}, {"gl.PrioritizeTextures({}, 5)", A("PrioritizeTextures")},
      {"gl.PushClientAttrib('NOPE')", S("PushClientAttrib")}, {"gl.PushName('x')", A("PushName")},
      {"gl.RasterPos(1, 'x')", A("RasterPos")}, {"gl.ReadBuffer('NOPE')", S("ReadBuffer")},
      {"gl.Rect({0, 0}, 1, 1, 1)", A("Rect")}, {"gl.Rect(0, 0, 1)", A("Rect")},
      {"gl.RenderMode('NOPE')", S("RenderMode")}, {"gl.RenderMode()", A("RenderMode")},
      {"gl.TexCoord()", A("TexCoord")}, {"gl.TexCoord(1, 'x')", A("TexCoord")},
      {"gl.TexGen('S', 'NOPE', 1)", S("TexGen")}, {"gl.TexGen('S', 'TEXTURE_GEN_MODE', true)", A("TexGen")},
      {"gl.TexGen('S', 'TEXTURE_GEN_MODE')", A("TexGen")}, {"gl.TexGen(nil, 'NOPE', 1)", A("TexGen")},
      {"gl.Vertex()", A("Vertex")}, {"gl.Vertex(1)", A("Vertex")}, {"gl.Vertex('x')", A("Vertex")},
      {"gl.Vertex(1, 2, 3, 4, 'x')", A("Vertex")},
      {"gl.ColorMask(true, true, true, 1)", A("ColorMask")}, {"gl.ColorMask(true, true, true)", A("ColorMask")},
      // the internal format's conversion comes before height is looked at
      {"gl.CopyTexImage(0, 'NOPE', 0, 0, 0, 4, 'x')", S("CopyTexImage")},
      {"gl.CopyTexImage(0, 'NOPE', 0, 0, 0)", A("CopyTexImage")}, {"gl.CopyTexImage(0, 5, 0, 0, 0, {})", A("CopyTexImage")},
      {"gl.CopyTexSubImage(0, 0, 0, 0, 'x')", A("CopyTexSubImage")},
      {"gl.CopyTexSubImage(0, 0, 0, 0, 4, 0, 2, 'x')", A("CopyTexSubImage")},
      {"gl.PixelStore('NOPE', 'x')", S("PixelStore")}, {"gl.PixelStore('UNPACK_ALIGNMENT', 'x')", A("PixelStore")},
      {"gl.PushAttrib('NOPE')", S("PushAttrib")}, {"gl.PushAttrib({})", A("PushAttrib")},
      {"gl.TexParameter('TEXTURE_2D', 'NOPE', true)", S("TexParameter")},
      {"gl.TexParameter('TEXTURE_2D', 'TEXTURE_MIN_FILTER', true)", A("TexParameter")},
      {"gl.TexParameter('TEXTURE_2D', 'TEXTURE_MIN_FILTER')", A("TexParameter")},
  });
}

TEST(GlFullSet, RegistersItsSixtyNineFunctionsInOrder) {
  std::vector<std::string> names;
  for (int i = 0; opengl_full[i].name; ++i) names.push_back(opengl_full[i].name);
  ASSERT_EQ(69u, names.size());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.begin() + 63));
  EXPECT_EQ("Accum", names[0]);
  EXPECT_EQ("Vertex", names[62]);
  EXPECT_EQ((std::vector<std::string>{"ColorMask", "CopyTexImage", "CopyTexSubImage", "PixelStore", "PushAttrib",
                                      "TexParameter"}),
            std::vector<std::string>(names.begin() + 63, names.end()));
}

TEST_F(GlFull, FunctionsWithoutArgumentsIgnoreWhatTheyAreGiven) {
  EXPECT_EQ("", eval("gl.InitNames('x') gl.PushName(1) gl.PopName({}) gl.PushAttrib('ALL_ATTRIB_BITS') "
                     "gl.PopAttrib(5) gl.PushClientAttrib('CLIENT_ALL_ATTRIB_BITS') gl.PopClientAttrib(true)"));
  EXPECT_EQ("NO_ERROR", eval("return gl.GetError()"));
}

TEST_F(GlFull, VertexPicksItsFormByTheCountOfValues) {
  // x, y in -1..1 map to window 0..64 and 0..48; z to 0..1; a w divides all three.
  F two = {GL_POINT_TOKEN, 48, 36, 0.5f};
  EXPECT_EQ(two, feedback("gl.Begin('POINTS') gl.Vertex(0.5, 0.5) gl.End()"));
  EXPECT_EQ(two, feedback("gl.Begin('POINTS') gl.Vertex({0.5, 0.5}) gl.End()"));
  EXPECT_EQ((F{GL_POINT_TOKEN, 48, 36, 1}), feedback("gl.Begin('POINTS') gl.Vertex(0.5, 0.5, 1) gl.End()"));
  F four = {GL_POINT_TOKEN, 40, 30, 0.75f};
  EXPECT_EQ(four, feedback("gl.Begin('POINTS') gl.Vertex(0.5, 0.5, 1, 2) gl.End()"));
  EXPECT_EQ(four, feedback("gl.Begin('POINTS') gl.Vertex(0.5, 0.5, 1, 2, 7) gl.End()"));
  EXPECT_EQ(four, feedback("gl.Begin('POINTS') gl.Vertex({0.5, 0.5, 1, 2, 7}) gl.End()"));
  EXPECT_EQ(F{}, feedback("gl.Begin('POINTS') gl.Vertex({0.5}) gl.Vertex({}) gl.End()"));
}

TEST_F(GlFull, CurrentValuesFollowTheFormsOfTheirCounts) {
  expect_all({
      {"gl.TexCoord(0.5) return gl.GetArray('CURRENT_TEXTURE_COORDS')", "{0.5,0,0,1}"},
      {"gl.TexCoord(1, 2, 3, 4, 'x') return gl.GetArray('CURRENT_TEXTURE_COORDS')", "{1,2,3,4}"},
      {"gl.TexCoord({5, 6}) return gl.GetArray('CURRENT_TEXTURE_COORDS')", "{5,6,0,1}"},
      {"gl.TexCoord({1, 2, 3, 4, 5}) return gl.GetArray('CURRENT_TEXTURE_COORDS')", "{5,6,0,1}"},
      {"gl.Color(0.25, 0.5, 0.75) return gl.GetArray('CURRENT_COLOR')", "{0.25,0.5,0.75,1}"},
      {"gl.Color({1, 0, 0.5, 0.25, 9}) return gl.GetArray('CURRENT_COLOR')", "{1,0,0.5,0.25}"},
      {"gl.Color(0, 0) gl.Color({0, 0}) gl.Color() return gl.GetArray('CURRENT_COLOR')", "{1,0,0.5,0.25}"},
      {"gl.Color(0, 0.5, 1, 0.5, 'x') return gl.GetArray('CURRENT_COLOR')", "{0,0.5,1,0.5}"},
      {"gl.Index(3) return gl.GetArray('CURRENT_INDEX')", "{3}"},
      {"gl.Index({5, 6}) return gl.GetArray('CURRENT_INDEX')", "{5}"},
      {"gl.Index({})", A("Index")},
      {"gl.EdgeFlag(false) return gl.GetConst('EDGE_FLAG')", "FALSE"},
      {"gl.EdgeFlag({1}) return gl.GetConst('EDGE_FLAG')", "TRUE"},
      {"gl.EdgeFlag({false}) return gl.GetConst('EDGE_FLAG')", "FALSE"},
      {"gl.EdgeFlag({})", A("EdgeFlag")},
  });
  plain_transform();
  expect_all({
      {"gl.RasterPos(0, 0) return gl.GetArray('CURRENT_RASTER_POSITION')", "{32,24,0.5,1}"},
      {"gl.RasterPos(1) gl.RasterPos() gl.RasterPos({1}) return gl.GetArray('CURRENT_RASTER_POSITION')", "{32,24,0.5,1}"},
      {"gl.RasterPos({0.5, 0.5, 1, 2, 9}) return gl.GetArray('CURRENT_RASTER_POSITION')", "{40,30,0.75,2}"},
      {"gl.RasterPos(-0.5, -0.5, 0, 1, 'x') return gl.GetArray('CURRENT_RASTER_POSITION')", "{16,12,0.5,1}"},
  });
}

TEST_F(GlFull, RectTakesTwoCornersOrFourNumbers) {
  // The rectangle (32, 24) to (48, 36) comes back as two triangles.
  F square = {GL_POLYGON_TOKEN, 3, 32, 24, 0.5f, 48, 24, 0.5f, 32, 36, 0.5f,
              GL_POLYGON_TOKEN, 3, 48, 24, 0.5f, 48, 36, 0.5f, 32, 36, 0.5f};
  EXPECT_EQ(square, feedback("gl.Rect(0, 0, 0.5, 0.5)"));
  EXPECT_EQ(square, feedback("gl.Rect({0, 0, 7}, {0.5, 0.5})"));
  EXPECT_EQ(A("Rect"), eval("gl.Rect({0}, {0.5, 0.5})"));  // OpenGL reads two values of each
}

TEST_F(GlFull, DisplayListsCompileAndCall) {
  EXPECT_EQ("true false", eval(R"(
    local list = gl.GenLists(2)
    gl.NewList(list, 'COMPILE')
    gl.Color(1, 0, 0)
    gl.EndList()
    gl.NewList(list + 1, 'COMPILE')
    gl.Color(0, 1, 0)
    gl.EndList()
    gl.Color(0, 0, 1)
    assert(table.concat(gl.GetArray('CURRENT_COLOR'), ',') == '0,0,1,1')
    gl.CallList(list)
    assert(table.concat(gl.GetArray('CURRENT_COLOR'), ',') == '1,0,0,1')
    gl.ListBase(list)
    gl.CallLists({1})
    assert(table.concat(gl.GetArray('CURRENT_COLOR'), ',') == '0,1,0,1')
    gl.ListBase(0)
    local was = gl.IsList(list)
    gl.DeleteLists(list, 2)
    return was, gl.IsList(list + 1))"));
  EXPECT_EQ("0 NO_ERROR", eval("return gl.GenLists(0), gl.GetError()"));
  EXPECT_EQ("INVALID_VALUE", eval("gl.GenLists(-1) return gl.GetError()"));
}

TEST_F(GlFull, EvaluatorsMapAndEvaluate) {
  // A straight line from (-1, 0, 0) to (1, 0, 0) through four control points.
  EXPECT_EQ("", eval("gl.Map('MAP1_VERTEX_3', 0, 1, {-1, 0, 0, -1/3, 0, 0, 1/3, 0, 0, 1, 0, 0, 99}) "
                     "gl.Enable('MAP1_VERTEX_3') gl.MapGrid(2, 0, 1)"));
  EXPECT_EQ("{4} {0,1} {2} {0,1}", eval("return gl.GetMap('MAP1_VERTEX_3', 'ORDER'), gl.GetMap('MAP1_VERTEX_3', 'DOMAIN'), "
                                        "gl.GetArray('MAP1_GRID_SEGMENTS'), gl.GetArray('MAP1_GRID_DOMAIN')"));
  EXPECT_EQ("12", eval("return #gl.GetMap('MAP1_VERTEX_3', 'COEFF')"));
  EXPECT_EQ((F{GL_POINT_TOKEN, 0, 24, 0.5f, GL_POINT_TOKEN, 32, 24, 0.5f, GL_POINT_TOKEN, 64, 24, 0.5f}),
            feedback("gl.EvalMesh('POINT', 0, 2)"));
  EXPECT_EQ((F{GL_POINT_TOKEN, 48, 24, 0.5f, GL_POINT_TOKEN, 16, 24, 0.5f, GL_POINT_TOKEN, 32, 24, 0.5f}),
            feedback("gl.Begin('POINTS') gl.EvalCoord(0.75) gl.EvalCoord({0.25}) gl.EvalPoint(1) gl.End()"));

  // Two rows of two points each, every point three components.
  EXPECT_EQ("", eval("gl.Map('MAP2_VERTEX_3', 0, 1, 0, 1, {{-1, -1, 0, 1, -1, 0}, {-1, 1, 0, 1, 1, 0}}) "
                     "gl.Enable('MAP2_VERTEX_3') gl.MapGrid(1, 0, 1, 1, 0, 1)"));
  EXPECT_EQ("{2,2} {-1,-1,0,-1,1,0,1,-1,0,1,1,0} {0,1,0,1} {1,1}",
            eval("return gl.GetMap('MAP2_VERTEX_3', 'ORDER'), gl.GetMap('MAP2_VERTEX_3', 'COEFF'), "
                 "gl.GetArray('MAP2_GRID_DOMAIN'), gl.GetArray('MAP2_GRID_SEGMENTS')"));
  EXPECT_EQ((F{GL_POINT_TOKEN, 64, 48, 0.5f}), feedback("gl.Begin('POINTS') gl.EvalCoord(1, 1, 5) gl.End()"));
  EXPECT_EQ((F{GL_POINT_TOKEN, 0, 0, 0.5f, GL_POINT_TOKEN, 64, 48, 0.5f}),
            feedback("gl.Begin('POINTS') gl.EvalPoint() gl.EvalPoint(1, 1, 5) gl.End()"));
  EXPECT_EQ(4u, feedback("gl.EvalMesh('POINT', 0, 1, 0, 1)").size() / 4);
  EXPECT_EQ("", eval("gl.Disable('MAP1_VERTEX_3') gl.Disable('MAP2_VERTEX_3')"));
}

TEST_F(GlFull, ArrayElementReadsOnlyWhatTheClientArraysHold) {
  EXPECT_EQ((F{GL_POINT_TOKEN, 48, 36, 0.5f}),
            feedback("gl.VertexPointer({{0, 0}, {0.5, 0.5}}) gl.EnableClientState('VERTEX_ARRAY') "
                     "gl.Begin('POINTS') gl.ArrayElement(1) gl.End()"));
  EXPECT_EQ("false " + A("ArrayElement").substr(7),
            eval("gl.Begin('POINTS') local ok, e = pcall(gl.ArrayElement, 2) gl.End() return ok, e"));
  EXPECT_EQ(A("ArrayElement"), eval("gl.ArrayElement(-1)"));
  // OpenGL refuses new pointers inside a primitive and keeps reading the arrays it has,
  // which therefore stay held.
  EXPECT_EQ((F{GL_POINT_TOKEN, 48, 36, 0.5f}),
            feedback("gl.Begin('POINTS') gl.VertexPointer({{1, 1}}) gl.IndexPointer({9}) gl.EdgeFlagPointer({}) "
                     "gl.ArrayElement(1) gl.End()"));
  EXPECT_EQ("{0,0,0.5,0.5}", eval("return gl.GetPointer('VERTEX_ARRAY_POINTER', 9)"));
  // An index array too short for the vertex named is refused as well.
  EXPECT_EQ(A("ArrayElement"), eval("gl.IndexPointer({1}) gl.EnableClientState('INDEX_ARRAY') gl.ArrayElement(1)"));
  EXPECT_EQ("", eval("gl.DisableClientState('INDEX_ARRAY') gl.DisableClientState('VERTEX_ARRAY')"));
}

// Whatever display lists and client-attribute stacks did, a draw is checked against the
// client arrays OpenGL really has: Begin compiled but never run, Begin run by a list the
// binding never saw, and client-state calls that OpenGL refused inside such a primitive.
TEST_F(GlFull, ArrayDrawsStayInsideTheHeldArraysWhateverTheListsDid) {
  expect_draws({
      // a Begin compiled into a list opens no primitive
      {"begin_list() one()", "gl.ArrayElement, 1000", false},
      {"begin_list() one()", "gl.ArrayElement, 100000000", false},
      {"begin_list() one()", "gl.ArrayElement, 0", true},
      // a Begin run by a list opens one the binding did not see
      {"one() begin_list() gl.End() gl.CallList(1)", "gl.ArrayElement, 1e8", false},
      {"one() begin_list() gl.CallList(1)", "gl.ArrayElement, 0", true},
      {"one() begin_list(2) gl.ListBase(1) gl.CallLists({1})", "gl.ArrayElement, 1", false},
      {"one() begin_list() gl.NewList(2, 'COMPILE') gl.CallList(1) gl.EndList() gl.CallList(2)",
       "gl.ArrayElement, 1", false},
      {"one() gl.NewList(1, 'COMPILE_AND_EXECUTE') gl.Begin('POINTS') gl.EndList()", "gl.ArrayElement, 1000", false},
      {"one() begin_list() gl.CallList(1)", "gl.DrawArrays, 'POINTS', 0, 1000", false},
      {"one() begin_list() gl.CallList(1)", "gl.DrawElements, 'POINTS', {0, 999}", false},
      // an element compiled into a list is read while compiling
      {"one() gl.NewList(1, 'COMPILE') gl.Begin('POINTS')", "gl.ArrayElement, 1000", false},
      // inside that primitive OpenGL refuses every client-state call: the arrays stay as they were
      {"four() gl.IndexPointer({1}) gl.EnableClientState('INDEX_ARRAY') begin_list() gl.CallList(1) "
       "gl.DisableClientState('INDEX_ARRAY')", "gl.ArrayElement, 3", false},
      {"one() begin_list() gl.CallList(1) gl.VertexPointer({{0, 0}, {1, 0}, {1, 1}, {0, 1}})", "gl.ArrayElement, 3", false},
      {"one() begin_list() gl.CallList(1) gl.DisableClientState('VERTEX_ARRAY') gl.EnableClientState('NORMAL_ARRAY')",
       "gl.ArrayElement, 1", false},
      {"four() gl.PushClientAttrib('CLIENT_VERTEX_ARRAY_BIT') gl.IndexPointer({1}) gl.EnableClientState('INDEX_ARRAY') "
       "begin_list() gl.CallList(1) gl.PopClientAttrib()", "gl.ArrayElement, 3", false},
      // the client-attribute stack brings back what was pushed
      {"four() gl.IndexPointer({1}) gl.EnableClientState('INDEX_ARRAY') gl.PushClientAttrib('CLIENT_VERTEX_ARRAY_BIT') "
       "gl.DisableClientState('INDEX_ARRAY') gl.PopClientAttrib()", "gl.ArrayElement, 3", false},
      {"four() gl.PushClientAttrib('CLIENT_VERTEX_ARRAY_BIT') gl.DisableClientState('VERTEX_ARRAY') gl.PopClientAttrib()",
       "gl.ArrayElement, 3", true},
      // a pushed pointer to an array its setter has released since reads nothing
      {"four() gl.PushClientAttrib('CLIENT_VERTEX_ARRAY_BIT') gl.VertexPointer({{1, 1}}) gl.PopClientAttrib()",
       "gl.ArrayElement, 0", false},
      // names joined by "," enable the array their value names
      {"one() gl.NormalPointer({0, 0, 1}) gl.EnableClientState('VERTEX_ARRAY,NORMAL_ARRAY')", "gl.ArrayElement, 0", true},
      {"four() gl.NormalPointer({0, 0, 1}) gl.EnableClientState('VERTEX_ARRAY,NORMAL_ARRAY')", "gl.ArrayElement, 1", false},
      {"four() gl.EnableClientState('RGB5_A1,FRONT_LEFT')", "gl.ArrayElement, 0", false},
      {"four() gl.Begin('POINTS')", "gl.ArrayElement, 3", true},
      {"four() gl.Begin('POINTS')", "gl.ArrayElement, 4", false},
  });
  // Elements inside a primitive the binding did not see ask OpenGL nothing, which would
  // record INVALID_OPERATION there.
  EXPECT_EQ("NO_ERROR", eval(std::string(kArrayPrelude) +
                             "four() begin_list() gl.CallList(1) gl.ArrayElement(2) gl.ArrayElement(3) "
                             "gl.End() local e = gl.GetError() " + kArrayCleanup + " return e"));
}

// glEnable and glDisable of an array name switch the array as the client-state calls do,
// in display lists too, and inside a primitive opened while a list is compiled the
// client-state calls take effect, while glIsEnabled refuses once an evaluated point made
// OpenGL execute the primitive: the draws count every array OpenGL may have enabled.
TEST_F(GlFull, ArrayDrawsCountTheArraysThatEnableAndListsSwitchOn) {
  expect_draws({
      // Enable and Disable of array names, joined names included
      {"two() gl.Enable('VERTEX_ARRAY')", "gl.DrawArrays, 'POINTS', 0, 1e7", false},
      {"two() gl.Enable('VERTEX_ARRAY')", "gl.DrawArrays, 'POINTS', 0, 2", true},
      {"two() gl.Enable('VERTEX_ARRAY_EXT')", "gl.DrawElements, 'POINTS', {0, 2}", false},
      {"four() gl.NormalPointer({0, 0, 1}) gl.Enable('VERTEX_ARRAY,NORMAL_ARRAY')", "gl.ArrayElement, 1", false},
      {"four() gl.Enable(fog)", "gl.ArrayElement, 0", false},
      {"four() gl.Enable(secondary)", "gl.DrawArrays, 'POINTS', 0, 1", false},
      {"four() gl.Enable(fog) gl.Disable(fog)", "gl.ArrayElement, 0", true},
      {"four() gl.Disable('VERTEX_ARRAY')", "gl.ArrayElement, 1000", true},
      {"two() gl.Enable('VERTEX_ARRAY') gl.Disable('VERTEX_ARRAY_EXT') gl.Enable('VERTEX_ARRAY')",
       "gl.DrawArrays, 'POINTS', 0, 3", false},
      // ... compiled into lists, which run them
      {"two() gl.NewList(1, 'COMPILE') gl.Enable('VERTEX_ARRAY') gl.EndList()", "gl.DrawArrays, 'POINTS', 0, 1000", true},
      {"two() gl.NewList(1, 'COMPILE') gl.Enable('VERTEX_ARRAY') gl.EndList() gl.CallList(1)",
       "gl.DrawArrays, 'POINTS', 0, 1e7", false},
      {"two() gl.NewList(1, 'COMPILE') gl.Enable('VERTEX_ARRAY') gl.EndList() gl.CallLists({1})",
       "gl.DrawElements, 'POINTS', {0, 9}", false},
      {"two() gl.NewList(1, 'COMPILE_AND_EXECUTE') gl.Enable('VERTEX_ARRAY') gl.EndList()",
       "gl.DrawArrays, 'POINTS', 0, 1e7", false},
      {"two() gl.NewList(2, 'COMPILE') gl.Enable('VERTEX_ARRAY') gl.EndList() "
       "gl.NewList(1, 'COMPILE') gl.CallList(2) gl.EndList() gl.CallList(1)", "gl.DrawArrays, 'POINTS', 0, 3", false},
      // ... and forgotten with the lists OpenGL deleted, but not with the one it compiles
      {"four() gl.NormalPointer({}) gl.NewList(1, 'COMPILE') gl.Enable('NORMAL_ARRAY') gl.EndList() gl.DeleteLists(1, 1) "
       "gl.CallList(1)", "gl.DrawArrays, 'POINTS', 0, 4", true},
      {"two() gl.NewList(1, 'COMPILE') gl.Enable('VERTEX_ARRAY') gl.DeleteLists(1, 1) gl.EndList() gl.CallList(1)",
       "gl.DrawArrays, 'POINTS', 0, 1e7", false},
      {"two() gl.NewList(1, 'COMPILE') gl.Enable('VERTEX_ARRAY') gl.EndList() gl.DeleteLists(1, -1) gl.CallList(1)",
       "gl.DrawArrays, 'POINTS', 0, 1e7", false},
      // ... followed by a primitive the list leaves open, where OpenGL answers nothing
      {"two() gl.NewList(1, 'COMPILE') gl.Enable('VERTEX_ARRAY') gl.Begin('POINTS') gl.EndList() gl.CallList(1)",
       "gl.ArrayElement, 2", false},
      {"two() gl.NewList(1, 'COMPILE') gl.Enable('VERTEX_ARRAY') gl.Begin('POINTS') gl.EndList() gl.CallList(1)",
       "gl.ArrayElement, 1", true},
      {"four() gl.NewList(1, 'COMPILE') gl.Enable(fog) gl.Begin('POINTS') gl.EndList() gl.CallList(1)",
       "gl.ArrayElement, 0", false},
      // until OpenGL answers again, at Begin or End
      {"four() gl.NormalPointer({}) gl.NewList(1, 'COMPILE') gl.Enable('NORMAL_ARRAY') gl.Disable('NORMAL_ARRAY') "
       "gl.EndList() gl.CallList(1)", "gl.DrawArrays, 'POINTS', 0, 4", false},
      {"four() gl.NormalPointer({}) gl.NewList(1, 'COMPILE') gl.Enable('NORMAL_ARRAY') gl.Disable('NORMAL_ARRAY') "
       "gl.EndList() gl.CallList(1) gl.Begin('POINTS')", "gl.ArrayElement, 3", true},
      {"four() gl.NormalPointer({}) gl.NewList(1, 'COMPILE') gl.Enable('NORMAL_ARRAY') gl.Disable('NORMAL_ARRAY') "
       "gl.Begin('POINTS') gl.EndList() gl.CallList(1) gl.End()", "gl.DrawArrays, 'POINTS', 0, 4", true},
      // client-state calls inside a primitive that a list being compiled opened
      {"two() gl.EnableClientState('VERTEX_ARRAY') gl.NewList(40, 'COMPILE_AND_EXECUTE') gl.Begin('LINES') "
       "gl.EvalPoint(0, 0) gl.DisableClientState('RED_BIAS') gl.End() gl.EndList()", "gl.DrawArrays, 'POINTS', 0, 1e7",
       false},
      {"two() gl.NewList(40, 'COMPILE_AND_EXECUTE') gl.Begin('POINTS') gl.EvalPoint(0, 0) "
       "gl.EnableClientState('VERTEX_ARRAY') gl.End() gl.EndList()", "gl.DrawArrays, 'POINTS', 0, 1e7", false},
      {"two() gl.NewList(40, 'COMPILE') gl.Begin('POINTS') gl.EnableClientState('VERTEX_ARRAY') gl.End() gl.EndList()",
       "gl.DrawArrays, 'POINTS', 0, 1e7", false},
      {"two() gl.EnableClientState('VERTEX_ARRAY') gl.PushClientAttrib('CLIENT_VERTEX_ARRAY_BIT') "
       "gl.DisableClientState('VERTEX_ARRAY') gl.NewList(40, 'COMPILE_AND_EXECUTE') gl.Begin('POINTS') "
       "gl.EvalPoint(0, 0) gl.PopClientAttrib() gl.End() gl.EndList()", "gl.DrawArrays, 'POINTS', 0, 1e7", false},
  });
}

// The binding's own queries take nothing from OpenGL's error flag that a script would
// read, and add nothing to it.
TEST_F(GlFull, ClientArrayRecordsKeepTheScriptsErrors) {
  std::string prelude = kArrayPrelude;
  std::string cleanup = kArrayCleanup;
  expect_all({
      {"gl.Enable('LINEAR') gl.EnableClientState('VERTEX_ARRAY') local e = gl.GetError() " + cleanup +
       " return e, gl.GetError()", "INVALID_ENUM NO_ERROR"},
      // OpenGL keeps the first error until it is read
      {"gl.Enable('LINEAR') gl.Enable('VERTEX_ARRAY') gl.LineWidth(-1) local e = gl.GetError() " + cleanup +
       " return e, gl.GetError()", "INVALID_ENUM NO_ERROR"},
      {"gl.Enable('LINEAR') gl.DisableClientState('VERTEX_ARRAY') gl.Get('BLEND') return gl.GetError()", "NO_ERROR"},
      {"gl.LineWidth(-1) gl.NewList(40, 'COMPILE') gl.Disable('VERTEX_ARRAY') gl.EndList() local e = gl.GetError() " +
       cleanup + " return e", "INVALID_VALUE"},
      {prelude + "two() gl.NewList(40, 'COMPILE_AND_EXECUTE') gl.Begin('POINTS') gl.EvalPoint(0, 0) "
       "gl.EnableClientState('VERTEX_ARRAY') gl.End() gl.EndList() local e = gl.GetError() " + cleanup + " return e",
       "NO_ERROR"},
      {prelude + "two() gl.NewList(1, 'COMPILE') gl.Enable('VERTEX_ARRAY') gl.Begin('POINTS') gl.EndList() "
       "gl.CallList(1) pcall(gl.ArrayElement, 1) gl.End() local e = gl.GetError() " + cleanup + " return e", "NO_ERROR"},
  });
}

TEST_F(GlFull, PointerSettersHoldTheirArrays) {
  expect_all({
      {"gl.IndexPointer({1.5, 2, 3}) return gl.GetPointer('INDEX_ARRAY_POINTER', 5)", "{1.5,2,3}"},
      {"gl.IndexPointer(5)", A("IndexPointer")},
      {"return gl.GetPointer('INDEX_ARRAY_POINTER', 5)", "{1.5,2,3}"},
      {"gl.EdgeFlagPointer({true, false, 0}) return gl.GetPointer('EDGE_FLAG_ARRAY_POINTER', 3)", "{1,0,1}"},
      {"gl.EdgeFlagPointer()", A("EdgeFlagPointer")},
      {"return gl.GetPointer('EDGE_FLAG_ARRAY_POINTER', 9)", "{1,0,1}"},
  });
  EXPECT_EQ(GL_DOUBLE, integer(GL_INDEX_ARRAY_TYPE));
  // Draws through the held arrays stay inside them.
  EXPECT_EQ(A("DrawArrays"), eval("gl.VertexPointer({{0, 0}, {1, 1}}) gl.EnableClientState('VERTEX_ARRAY') "
                                  "gl.EdgeFlagPointer({true}) gl.EnableClientState('EDGE_FLAG_ARRAY') "
                                  "gl.DrawArrays('POINTS', 0, 2)"));
  EXPECT_EQ("NO_ERROR", eval("gl.DrawArrays('POINTS', 0, 1) gl.DisableClientState('EDGE_FLAG_ARRAY') "
                             "gl.DisableClientState('VERTEX_ARRAY') return gl.GetError()"));
}

TEST_F(GlFull, PixelStateTakesNumbersAndBooleans) {
  EXPECT_EQ("", eval("gl.PixelStore('UNPACK_ALIGNMENT', 1)"));
  EXPECT_EQ(1, integer(GL_UNPACK_ALIGNMENT));
  EXPECT_EQ("", eval("gl.PixelStore('UNPACK_ALIGNMENT', 2) gl.PixelStore('UNPACK_ALIGNMENT', true)"));
  EXPECT_EQ(1, integer(GL_UNPACK_ALIGNMENT));
  EXPECT_EQ("", eval("gl.PixelStore('UNPACK_ALIGNMENT', 4) gl.PixelStore('PACK_SWAP_BYTES', false)"));
  expect_all({
      {"gl.PixelTransfer('RED_SCALE', 0.5) return gl.GetArray('RED_SCALE')", "{0.5}"},
      {"gl.PixelTransfer('RED_SCALE', true) return gl.GetArray('RED_SCALE')", "{1}"},
      {"gl.PixelTransfer('MAP_COLOR', false) return gl.GetConst('MAP_COLOR')", "FALSE"},
      {"gl.PixelZoom(2, '3') return gl.GetArray('ZOOM_X'), gl.GetArray('ZOOM_Y')", "{2} {3}"},
      {"gl.PixelZoom(1, 1) gl.LineStipple(3, '1111000011110000') return gl.GetArray('LINE_STIPPLE_REPEAT')", "{3}"},
  });
  EXPECT_EQ(0xF0F0, integer(GL_LINE_STIPPLE_PATTERN));
  EXPECT_EQ("", eval("gl.LineStipple(1, 0) gl.LineStipple(1, 61680)"));
  EXPECT_EQ(0xF0F0, integer(GL_LINE_STIPPLE_PATTERN));
  EXPECT_EQ("", eval("gl.LineStipple(1, -1)"));  // truncated as a GLint: all 16 bits
  EXPECT_EQ(0xFFFF, integer(GL_LINE_STIPPLE_PATTERN));
  EXPECT_EQ("", eval("gl.LineStipple(1, 0x1ABCD)"));
  EXPECT_EQ(0xABCD, integer(GL_LINE_STIPPLE_PATTERN));
}

TEST_F(GlFull, StateSettersReachOpenGL) {
  expect_all({
      {"gl.PolygonMode('FRONT_AND_BACK', 'LINE') return gl.GetConst('POLYGON_MODE')", "LINE LINE"},
      {"gl.PolygonMode('FRONT_AND_BACK', 'FILL') gl.ColorMaterial('FRONT', 'AMBIENT') "
       "return gl.GetConst('COLOR_MATERIAL_FACE'), gl.GetConst('COLOR_MATERIAL_PARAMETER')", "FRONT AMBIENT"},
      {"gl.ColorMaterial('FRONT_AND_BACK', 'AMBIENT_AND_DIFFUSE') gl.ClearAccum(0.5, 0.25, 0, 1) "
       "return gl.GetArray('ACCUM_CLEAR_VALUE')", "{0.5,0.25,0,1}"},
      {"gl.ClearIndex(7) return gl.GetArray('INDEX_CLEAR_VALUE')", "{7}"},
      {"gl.ColorMask(true, false, true, false) return gl.GetConst('COLOR_WRITEMASK')", "TRUE FALSE TRUE FALSE"},
      {"gl.ColorMask(true, true, true, true) gl.DrawBuffer('FRONT') gl.ReadBuffer('FRONT') "
       "return gl.GetConst('DRAW_BUFFER'), gl.GetConst('READ_BUFFER')", "FRONT FRONT"},
      {"gl.DrawBuffer('BACK') gl.ReadBuffer('BACK') return gl.GetConst('DRAW_BUFFER')", "BACK"},
      // the attribute stacks restore what was pushed
      {"gl.ClearIndex(1) gl.PushAttrib('COLOR_BUFFER_BIT,CURRENT_BIT') gl.ClearIndex(2) gl.PopAttrib() "
       "return gl.GetArray('INDEX_CLEAR_VALUE')", "{1}"},
      {"gl.PushClientAttrib('CLIENT_PIXEL_STORE_BIT') gl.PixelStore('PACK_ALIGNMENT', 8) gl.PopClientAttrib() "
       "return gl.GetArray('PACK_ALIGNMENT')", "{4}"},
      {"gl.NewList(2^31, 'COMPILE') gl.EndList() return gl.IsList(2^31), gl.IsList(-1)", "true false"},
      {"gl.DeleteLists(2^31, 1) gl.PassThrough(1) gl.IndexMask('1010') return gl.GetError()", "NO_ERROR"},
  });
}

TEST_F(GlFull, TexGenAndTexParameterTakeATableANumberOrAName) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  expect_all({
      {"gl.TexParameter('TEXTURE_2D', 'TEXTURE_MIN_FILTER', 'LINEAR') "
       "return gl.GetTexParameter('TEXTURE_2D', 'TEXTURE_MIN_FILTER')", "LINEAR"},
      {"gl.TexParameter('TEXTURE_2D', 'TEXTURE_PRIORITY', 0.5) "
       "return gl.GetTexParameter('TEXTURE_2D', 'TEXTURE_PRIORITY')", "0.5"},
      {"gl.TexParameter('TEXTURE_2D', 'TEXTURE_BORDER_COLOR', {0.25, 0.5}) "
       "return gl.GetTexParameter('TEXTURE_2D', 'TEXTURE_BORDER_COLOR')", "{0.25,0.5,0,0}"},
      {"gl.PrioritizeTextures({" + std::to_string(texture) + ", 12345}, {0.25}) "
       "return gl.GetTexParameter('TEXTURE_2D', 'TEXTURE_PRIORITY'), gl.GetError()", "0.25 NO_ERROR"},
      {"gl.TexGen('S', 'TEXTURE_GEN_MODE', 'OBJECT_LINEAR') return gl.GetTexGen('S', 'TEXTURE_GEN_MODE')",
       "OBJECT_LINEAR"},
      {"gl.TexGen('S', 'OBJECT_PLANE', {1, 2, 3}) return gl.GetTexGen('S', 'OBJECT_PLANE')", "{1,2,3,0}"},
      // a number is tested as a name and never names one
      {"gl.TexGen('S', 'TEXTURE_GEN_MODE', 9217) return gl.GetError(), gl.GetTexGen('S', 'TEXTURE_GEN_MODE')",
       "INVALID_ENUM OBJECT_LINEAR"},
      {"gl.TexGen('S', 'TEXTURE_GEN_MODE', 'EYE_LINEAR')", ""},
  });
  glDeleteTextures(1, &texture);
}

TEST_F(GlFull, BitmapsAndStipplesReadOnlyTheBytesGiven) {
  plain_transform();
  // Rows of one byte: under the unpack alignment of 4 OpenGL reads four bytes a row.
  expect_all({
      {"gl.RasterPos(0, 0) gl.Bitmap(0, 0, 5, 2, {{255}, {255}, {255}}) "
       "return gl.GetArray('CURRENT_RASTER_POSITION')", "{37,26,0.5,1}"},
      {"gl.Bitmap(0.5, 0, -5, -2, {{}}) return gl.GetArray('CURRENT_RASTER_POSITION')", "{32,24,0.5,1}"},
  });
  std::string rows = "local rows = {} for r = 1, 32 do rows[r] = {r, 0, 255, 128} end ";
  EXPECT_EQ("128 1 0 255 128 32", eval(rows + "gl.PolygonStipple(rows) local p = gl.GetPolygonStipple() "
                                              "return #p, p[1], p[2], p[3], p[4], p[125]"));
  expect_all({
      {"local rows = {} for r = 1, 31 do rows[r] = {1, 2, 3, 4} end gl.PolygonStipple(rows)", A("PolygonStipple")},
      {"local rows = {} for r = 1, 32 do rows[r] = {1} end gl.PolygonStipple(rows)", A("PolygonStipple")},
      {"local flat = {} for i = 1, 32 do flat[i] = 1 end gl.PolygonStipple(flat)", A("PolygonStipple")},
      {"local flat = {} for i = 1, 128 do flat[i] = 1 end gl.PolygonStipple(flat)", A("PolygonStipple")},
      {"local rows = {} for r = 1, 4 do rows[r] = {} for i = 1, 32 do rows[r][i] = 7 end end gl.PolygonStipple(rows) "
       "local p = gl.GetPolygonStipple() return p[1], p[128]", "7 7"},
      // the rows OpenGL reads follow the unpack state
      {"gl.PixelStore('UNPACK_ROW_LENGTH', 64) " + rows + "local ok = pcall(gl.PolygonStipple, rows) "
       "gl.PixelStore('UNPACK_ROW_LENGTH', 0) return ok", "false"},
  });
}

TEST_F(GlFull, DrawPixelsNeedsAValueForEveryOneOpenGLReads) {
  plain_transform();
  EXPECT_EQ("", eval("gl.RasterPos(-1, -1) gl.DrawPixels(2, 1, 'RGBA', {1, 0, 0, 1, 0, 0, 1, 1})"));
  unsigned char pixels[8] = {};
  glReadPixels(0, 0, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  EXPECT_EQ((std::vector<int>{255, 0, 0, 255, 0, 0, 255, 255}), std::vector<int>(pixels, pixels + 8));
  expect_all({
      {"gl.DrawPixels(2, 1, 'RGBA', {1, 0, 0, 1, 0, 0, 1})", A("DrawPixels")},
      {"gl.DrawPixels(2, 2, 'LUMINANCE', {1, 1, 1, 1})", ""},
      {"gl.PixelStore('UNPACK_SKIP_ROWS', 1) local ok = pcall(gl.DrawPixels, 2, 2, 'LUMINANCE', {1, 1, 1, 1}) "
       "gl.PixelStore('UNPACK_SKIP_ROWS', 0) return ok", "false"},
      {"gl.DrawPixels(0, 0, 'RGBA', {}) gl.DrawPixels(-1, 1, 'RGBA', {}) return gl.GetError()", "INVALID_VALUE"},
  });
}

TEST_F(GlFull, CopiesIntoTexturesTakeTheirArgumentsInTheirOrder) {
  GLuint textures[2] = {};
  glGenTextures(2, textures);
  glBindTexture(GL_TEXTURE_1D, textures[0]);
  glBindTexture(GL_TEXTURE_2D, textures[1]);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glFinish();
  expect_all({
      // level, internal format, border, x, y, width, then height
      {"gl.CopyTexImage(0, 'RGBA', 0, 1, 1, 4, 'x') return gl.GetTexLevelParameter('TEXTURE_1D', 0, 'TEXTURE_WIDTH')",
       "4"},
      {"gl.CopyTexImage(0, 'RGBA', 0, 1, 1, 4, 2) return gl.GetTexLevelParameter('TEXTURE_2D', 0, 'TEXTURE_WIDTH'), "
       "gl.GetTexLevelParameter('TEXTURE_2D', 0, 'TEXTURE_HEIGHT'), gl.GetError()", "4 2 NO_ERROR"},
      {"local p = gl.GetTexImage('TEXTURE_2D', 0, 'RGBA') return #p, p[1], p[2], p[31], p[32]", "32 0 1 0 1"},
  });
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glFinish();
  // level, x, y, xoffset, width, yoffset, height: the texel at (3, 1) only
  EXPECT_EQ("{0,1,0,1} {1,0,0,1}",
            eval("gl.CopyTexSubImage(0, 0, 0, 3, 1, 1, 1) local p = gl.GetTexImage('TEXTURE_2D', 0, 'RGBA') "
                 "return {p[25], p[26], p[27], p[28]}, {p[29], p[30], p[31], p[32]}"));
  EXPECT_EQ("{1,0,0,1} {0,1,0,1}",
            eval("gl.CopyTexSubImage(0, 0, 0, 0, 1) local p = gl.GetTexImage('TEXTURE_1D', 0, 'RGB') "
                 "return {p[1], p[2], p[3], 1}, {p[4], p[5], p[6], 1}"));
  EXPECT_EQ("NO_ERROR", eval("return gl.GetError()"));
  glDeleteTextures(2, textures);
}

}  // namespace
