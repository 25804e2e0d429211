// The read-back functions of the OpenGL 1.1 set, against a real OpenGL context: error
// texts, the sizes of what comes back, values that match what was set, and the selection
// and feedback arrays OpenGL writes into after the call.
#include <GL/gl.h>

#include <string>
#include <vector>

#include "tests/unit/gl_fixture.h"
#include "zemble/gl_error_flag.h"

namespace {

// Shorthands for the two texts the fixture builds for a function: A is the one the cases below
// expect for a missing or wrongly typed argument, and S the one for a name the function does not
// accept.
std::string A(char const* f) { return argument_text(f); }
std::string S(char const* f) { return string_text(f); }

// Besides the fixture's script runner, this only adds a way to read the addresses OpenGL holds for
// the selection and feedback arrays.
class GlReadback : public GlTest {
 protected:
  template <class T>
  T const* pointer(GLenum pname) {
    // Starts null, so the result stays nullptr if the query writes nothing.
    void* p = nullptr;
    glGetPointerv(pname, &p);
    return static_cast<T const*>(p);
  }
};

TEST_F(GlReadback, EveryFunctionRaisesItsTexts) {
  expect_all({
      {"gl.GetArray()", A("GetArray")}, {"gl.GetArray('NOPE')", S("GetArray")}, {"gl.GetArray({})", A("GetArray")},
      {"gl.GetConst()", A("GetConst")}, {"gl.GetConst('NOPE')", S("GetConst")},
      {"gl.GetMap('MAP1_VERTEX_3')", A("GetMap")}, {"gl.GetMap('NOPE', {})", A("GetMap")},
      {"gl.GetMap('NOPE', 'COEFF')", S("GetMap")}, {"gl.GetMap('MAP1_VERTEX_3', 'NOPE')", S("GetMap")},
      {"gl.GetPixelMap()", A("GetPixelMap")}, {"gl.GetPixelMap('NOPE')", S("GetPixelMap")},
      {"gl.GetTexGen('S')", A("GetTexGen")}, {"gl.GetTexGen('S', 'NOPE')", S("GetTexGen")},
      {"gl.GetTexGen('NOPE', 'TEXTURE_GEN_MODE')", S("GetTexGen")},
      {"gl.GetTexImage('TEXTURE_2D', 'x', 'RGBA')", A("GetTexImage")}, {"gl.GetTexImage('TEXTURE_2D', 0)", A("GetTexImage")},
      {"gl.GetTexImage('TEXTURE_2D', 0, 'COLOR_INDEX')", S("GetTexImage")},
      {"gl.GetTexImage('TEXTURE_2D', 0, 'NOPE')", S("GetTexImage")},
      {"gl.GetTexLevelParameter('TEXTURE_2D', 0)", A("GetTexLevelParameter")},
      {"gl.AreTexturesResident(5)", A("AreTexturesResident")},
      {"gl.SelectBuffer('x')", A("SelectBuffer")}, {"gl.FeedbackBuffer(64)", A("FeedbackBuffer")},
      {"gl.FeedbackBuffer('x', 'NOPE')", A("FeedbackBuffer")}, {"gl.FeedbackBuffer(64, 'NOPE')", S("FeedbackBuffer")},
      // names not tested reach OpenGL, which records its error
      {"local p = gl.GetTexImage('NOPE', 0, 'RGBA') return #p, gl.GetError()", "0 INVALID_ENUM"},
      {"local v = gl.GetTexLevelParameter('NOPE', 0, 'NOPE') return type(v), gl.GetError()", "number INVALID_ENUM"},
  });
}

TEST_F(GlReadback, StateComesBackAsNumbersOrAsNames) {
  // GetConst turns each value into a name, so the viewport of 0, 0, 1024 and 768 just set reads
  // FALSE FALSE FRONT_LEFT SRC_COLOR. The last case puts CullFace back to BACK before it returns
  // the mode it read.
  expect_all({
      {"gl.Viewport(0, 0, 1024, 768) return gl.GetArray('VIEWPORT')", "{0,0,1024,768}"},
      {"return gl.GetConst('VIEWPORT')", "FALSE FALSE FRONT_LEFT SRC_COLOR"},
      {"gl.MatrixMode('MODELVIEW') return gl.GetConst('MATRIX_MODE')", "MODELVIEW"},
      {"return #gl.GetArray('STENCIL_WRITEMASK'), select('#', gl.GetConst('STENCIL_WRITEMASK'))", "1 1"},
      {"gl.LoadIdentity() return gl.GetArray('MODELVIEW_MATRIX')", "{1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1}"},
      {"gl.DepthRange(0.25, 0.5) return gl.GetArray('DEPTH_RANGE')", "{0.25,0.5}"},
      {"gl.DepthRange(0, 1) gl.Viewport(0, 0, 64, 48) gl.CullFace('FRONT_AND_BACK') "
       "local mode = gl.GetConst('CULL_FACE_MODE') gl.CullFace('BACK') return mode", "FRONT_AND_BACK"},
  });
}

// DEVICE_LUID_EXT (0x9599) and DEVICE_NODE_MASK_EXT (0x959A), spelt by joined names: this
// Mesa jumps to address 0 when asked them, so they are answered as any pname it refuses.
TEST_F(GlReadback, DeviceQueriesAreRefusedAsUnknownOnes) {
  std::string const luid = "'POLYGON_STIPPLE_BIT,AND,TEXTURE_COORD_ARRAY_TYPE'";
  std::string const node_mask = "'POLYGON_STIPPLE_BIT,AND_REVERSE,TEXTURE_COORD_ARRAY_STRIDE_EXT'";
  // For both names, GetConst and GetArray give FALSE and {0} with INVALID_ENUM, and inside Begin
  // and End they record INVALID_OPERATION, as for any refused pname. gl.Get gives 1234 with no
  // error.
  for (std::string const& name : {luid, node_mask})
    expect_all({
        {"return gl.GetConst(" + name + "), gl.GetError()", "FALSE INVALID_ENUM"},
        {"return gl.GetArray(" + name + "), gl.GetError()", "{0} INVALID_ENUM"},
        {"return gl.Get(" + name + "), gl.GetError()", "1234 NO_ERROR"},
        {"gl.Begin('POINTS') local v = gl.GetConst(" + name + ") gl.End() return v, gl.GetError()",
         "FALSE INVALID_OPERATION"},
    });
}

TEST_F(GlReadback, TexGenAndTexturesReadBackWhatWasSet) {
  expect_all({
      {"return gl.GetTexGen('T', 'TEXTURE_GEN_MODE'), gl.GetTexGen('T', 'OBJECT_PLANE')", "EYE_LINEAR {0,1,0,0}"},
      {"gl.TexGen('T', 'EYE_PLANE', {0, 0, 2, 1}) return gl.GetTexGen('T', 'EYE_PLANE')", "{0,0,2,1}"},
  });
  // Texture 1 gets a 1×1 image and texture 0 a 4×2 RGBA32F one whose value i is i / 4. For example
  // p[32] is 31 / 4 = 7.75. Under 'RGB' the alpha is dropped, so p[24] is blue of texel 7, value
  // 30, which is 7.5.
  GLuint textures[2] = {};
  glGenTextures(2, textures);
  glBindTexture(GL_TEXTURE_2D, textures[1]);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, "\xff\xff\xff\xff");
  glBindTexture(GL_TEXTURE_2D, textures[0]);
  std::vector<float> texels(32);
  for (int i = 0; i < 32; ++i) texels[i] = static_cast<float>(i) / 4;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 4, 2, 0, GL_RGBA, GL_FLOAT, texels.data());
  // The two texture names as a table text such as "{1, 2}", so AreTexturesResident is asked about
  // both.
  std::string names = "{" + std::to_string(textures[0]) + ", " + std::to_string(textures[1]) + "}";
  expect_all({
      {"local p = gl.GetTexImage('TEXTURE_2D', 0, 'RGBA') return #p, p[1], p[2], p[32]", "32 0 0.25 7.75"},
      {"local p = gl.GetTexImage('TEXTURE_2D', 0, 'RGB') return #p, p[4], p[24]", "24 1 7.5"},
      {"return #gl.GetTexImage('TEXTURE_2D', 0, 'LUMINANCE_ALPHA'), #gl.GetTexImage('TEXTURE_2D', 0, 'ALPHA')",
       "16 8"},
      // rows of five pixels under the pack state: the second row starts at value 16
      {"gl.PixelStore('PACK_ROW_LENGTH', 5) local p = gl.GetTexImage('TEXTURE_2D', 0, 'RGB') "
       "gl.PixelStore('PACK_ROW_LENGTH', 0) return #p, p[16], p[24]", "30 4 6.5"},
      // rows longer than any table: the argument text
      {"gl.PixelStore('PACK_ROW_LENGTH', 1e8) local ok, e = pcall(gl.GetTexImage, 'TEXTURE_2D', 0, 'RGBA') "
       "gl.PixelStore('PACK_ROW_LENGTH', 0) return ok, e", "false " + A("GetTexImage").substr(7)},
      {"return gl.GetTexLevelParameter('TEXTURE_2D', 0, 'TEXTURE_WIDTH'), "
       "gl.GetTexLevelParameter('TEXTURE_2D', 0, 'TEXTURE_HEIGHT')", "4 2"},
      {"return gl.AreTexturesResident(" + names + "), gl.AreTexturesResident({})", "{1,1} {}"},
      {"return gl.GetError()", "NO_ERROR"},
  });
  // Deletes both textures, so the next test starts without them.
  glDeleteTextures(2, textures);
}

TEST_F(GlReadback, PixelMapsAndTheStippleRoundTrip) {
  // I_TO_I starts as one entry of 0. The last case sets both maps back to one entry, so later
  // tests see their defaults again.
  expect_all({
      {"return gl.GetPixelMap('PIXEL_MAP_I_TO_I')", "{0}"},
      {"gl.PixelMap('PIXEL_MAP_R_TO_R', {0, 0.25, 0.5, 1}) return gl.GetPixelMap('PIXEL_MAP_R_TO_R')", "{0,0.25,0.5,1}"},
      {"gl.PixelMap('PIXEL_MAP_I_TO_A', {1, 0.5}) return gl.GetPixelMap('PIXEL_MAP_I_TO_A')", "{1,0.5}"},
      // what is no pixel map is sized as R_TO_R; OpenGL writes nothing and records its error
      {"return #gl.GetPixelMap('TEXTURE_2D'), gl.GetError()", "4 INVALID_ENUM"},
      {"gl.PixelMap('PIXEL_MAP_R_TO_R', {0}) gl.PixelMap('PIXEL_MAP_I_TO_A', {0})", ""},
  });
  // 128 bytes are the 32 rows of 32 bits of the stipple, all set.
  GLubyte all[128];
  std::fill(all, all + 128, 255);
  glPolygonStipple(all);
  // With a pack row of 64 pixels at one bit each, every row takes 8 bytes. OpenGL writes only the
  // first 4, so there are 32 × 8 = 256 values: p[5] stays 0, and p[9] starts row two.
  EXPECT_EQ("128 255 255 true", eval("local p = gl.GetPolygonStipple() local same = true "
                                     "for i = 1, 128 do same = same and p[i] == 255 end return #p, p[1], p[128], same"));
  // Under a longer pack row the array holds all that OpenGL writes.
  EXPECT_EQ("256 255 0 255", eval("gl.PixelStore('PACK_ROW_LENGTH', 64) local p = gl.GetPolygonStipple() "
                                  "gl.PixelStore('PACK_ROW_LENGTH', 0) return #p, p[4], p[5], p[9]"));
  // Under rows longer than any table, the argument text.
  EXPECT_EQ("false " + A("GetPolygonStipple").substr(7),
            eval("gl.PixelStore('PACK_ROW_LENGTH', 1e8) local ok, e = pcall(gl.GetPolygonStipple) "
                 "gl.PixelStore('PACK_ROW_LENGTH', 0) return ok, e"));
}

TEST_F(GlReadback, SelectionAndFeedbackArraysReceiveWhatOpenGLWrites) {
  // Identity matrices and a 64×48 viewport put the vertex (0, 0) at the centre of the window,
  // inside the view volume. That makes it a hit in SELECT mode and the point (32, 24) in feedback.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glViewport(0, 0, 64, 48);
  glDisable(GL_SCISSOR_TEST);
  // A new array arrives as a table of 64 zeros.
  EXPECT_EQ("64 0 0", eval("local t = gl.SelectBuffer(64) return #t, t[1], t[64]"));
  GLuint const* selection = pointer<GLuint>(GL_SELECTION_BUFFER_POINTER);
  ASSERT_NE(nullptr, selection);
  // LoadName replaces the 7 on the name stack, so the hit record holds one name: its count 1 at
  // [0], the two depths at [1] and [2], and 9 at [3].
  char const* hit = "gl.InitNames() gl.PushName(7) gl.LoadName(9) gl.Begin('POINTS') gl.Vertex(0, 0) gl.End() ";
  // In SELECT mode the array of 8 is refused, yet the script still gets its table. RenderMode
  // hands the script no values.
  EXPECT_EQ("0 8", eval(std::string("gl.RenderMode('SELECT') ") + hit +
                        "local t = gl.SelectBuffer(8) return select('#', gl.RenderMode('RENDER')), #t"));
  // OpenGL refused the array offered in SELECT mode and wrote the hit into the first one.
  EXPECT_EQ(selection, pointer<GLuint>(GL_SELECTION_BUFFER_POINTER));
  EXPECT_EQ(1u, selection[0]);
  EXPECT_EQ(9u, selection[3]);

  // Drains every recorded error, the refused SelectBuffer included, so the next GetError sees only
  // the call after it.
  while (gl_binding::take_gl_error() != GL_NO_ERROR) {
  }
  EXPECT_EQ("0 INVALID_VALUE", eval("return #gl.SelectBuffer(-1), gl.GetError()"));
  EXPECT_EQ(selection, pointer<GLuint>(GL_SELECTION_BUFFER_POINTER));
  // Longer than a table can be: the argument text, and OpenGL keeps the array it has.
  EXPECT_EQ(A("SelectBuffer"), eval("gl.SelectBuffer(2^28)"));
  EXPECT_EQ(selection, pointer<GLuint>(GL_SELECTION_BUFFER_POINTER));
  // An array of 2 is accepted, so OpenGL now points somewhere else.
  EXPECT_EQ("2", eval("return #gl.SelectBuffer(2)"));
  EXPECT_NE(selection, pointer<GLuint>(GL_SELECTION_BUFFER_POINTER));

  // FeedbackBuffer hands back nothing. The one of 8 made here is the one OpenGL keeps, because the
  // 3D one offered in FEEDBACK mode is refused.
  EXPECT_EQ("0", eval("return select('#', gl.FeedbackBuffer(8, '2D'))"));
  GLfloat const* feedback = pointer<GLfloat>(GL_FEEDBACK_BUFFER_POINTER);
  EXPECT_EQ("", eval("gl.RenderMode('FEEDBACK') gl.FeedbackBuffer(64, '3D') gl.PassThrough(5) "
                     "gl.Begin('POINTS') gl.Vertex(0, 0) gl.End() gl.RenderMode('RENDER')"));
  EXPECT_EQ(feedback, pointer<GLfloat>(GL_FEEDBACK_BUFFER_POINTER));
  // The pass-through record carries its value 5, and then the point token comes with the window
  // position 32, 24 of the vertex at the view centre.
  EXPECT_EQ((std::vector<float>{GL_PASS_THROUGH_TOKEN, 5, GL_POINT_TOKEN, 32, 24}),
            std::vector<float>(feedback, feedback + 5));
}

}  // namespace
