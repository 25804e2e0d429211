// The shader and program functions of `gl` against a real OpenGL context: argument
// errors, compiling, linking, info logs, uniforms, vertex attributes and drawing.
#include <string>
#include <vector>

#include "tests/unit/gl_fixture.h"

namespace {

// Passes the weight attribute to the fragment stage through shade.
constexpr char kVertexSource[] = R"(
attribute vec4 weight;
varying vec4 shade;
void main() {
  gl_Position = gl_Vertex;
  shade = weight;
}
)";

// The branch on level reads glow and pair, which keeps them active uniforms, so each has a
// location to set and read back.
constexpr char kFragmentSource[] = R"(
uniform vec4 tint;
uniform vec3 glow;
uniform ivec2 pair;
uniform int level;
varying vec4 shade;
void main() {
  gl_FragColor = tint * shade;
  if (level == 12345) gl_FragColor = vec4(glow, float(pair.x + pair.y));
}
)";

// A shader and a program handle's names, made the way the script handles make them, held
// in the globals `vs`, `fs` and `prog`, with the two sources in `vs_source` and
// `fs_source`.
class GlShaderTest : public GlTest {
 protected:
  // Creates the objects directly in OpenGL and gives their names to Lua as number globals.
  void SetUp() override {
    GlTest::SetUp();
    vs = glCreateShader(GL_VERTEX_SHADER);
    fs = glCreateShader(GL_FRAGMENT_SHADER);
    prog = glCreateProgram();
    set_global("vs", vs);
    set_global("fs", fs);
    set_global("prog", prog);
    set_text("vs_source", kVertexSource);
    set_text("fs_source", kFragmentSource);
  }

  // Unbinds the program and turns off the vertex array before deleting anything, because the
  // context lives on into the next test.
  void TearDown() override {
    glUseProgram(0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDeleteProgram(prog);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GlTest::TearDown();
  }

  void set_global(char const* name, GLuint value) {
    lua_pushnumber(L, value);
    lua_setglobal(L, name);
  }
  void set_text(char const* name, std::string const& text) {
    lua_pushlstring(L, text.data(), text.size());
    lua_setglobal(L, name);
  }

  // Compiles both shaders and links `prog` through `gl`; returns the three statuses.
  std::string build() {
    // eval joins the three answers with spaces, and each answer is an enumerant name, as in "TRUE
    // TRUE TRUE".
    return eval(
        "gl.ShaderSource(vs, vs_source) gl.CompileShader(vs) "
        "gl.ShaderSource(fs, fs_source) gl.CompileShader(fs) "
        "gl.AttachShader(prog, vs) gl.AttachShader(prog, fs) gl.LinkProgram(prog) "
        "return gl.GetShader(vs, 'COMPILE_STATUS'), gl.GetShader(fs, 'COMPILE_STATUS'), "
        "gl.GetProgram(prog, 'LINK_STATUS')");
  }

  // Asks OpenGL directly, so the binding's answers can be checked against it.
  GLint uniform(char const* name) { return glGetUniformLocation(prog, name); }

  // Fills 16 slots with -7, enough for a mat4, so that slots OpenGL leaves unwritten stay visible,
  // then keeps the first n.
  std::vector<GLfloat> uniform_floats(char const* name, int n) {
    std::vector<GLfloat> values(16, -7);
    glGetUniformfv(prog, uniform(name), values.data());
    values.resize(n);
    return values;
  }
  std::vector<GLint> uniform_ints(char const* name, int n) {
    std::vector<GLint> values(16, -7);
    glGetUniformiv(prog, uniform(name), values.data());
    values.resize(n);
    return values;
  }
  // GL_CURRENT_VERTEX_ATTRIB always yields four components.
  std::vector<GLfloat> attribute(GLuint index) {
    std::vector<GLfloat> values(4, -7);
    glGetVertexAttribfv(index, GL_CURRENT_VERTEX_ATTRIB, values.data());
    return values;
  }

  // The colour of the pixel in the middle of the back buffer, before any swap.
  std::vector<int> middle_pixel() {
    // Reads the back buffer because nothing has been swapped, one pixel at the centre.
    GLubyte rgba[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
  }

  GLuint vs = 0, fs = 0, prog = 0;
};

using F = std::vector<GLfloat>;
using I = std::vector<GLint>;

// Each call has a wrong count or kind of argument; string_text marks strings that are accepted as
// strings but name no usable enumerant, such as lowercase names or INFO_LOG_LENGTH, which is not
// in the table.
TEST_F(GlShaderTest, WrongArgumentsRaiseTheFunctionsTexts) {
  struct { char const* call; char const* function; bool string_text; } cases[] = {
      {"gl.ShaderSource()", "ShaderSource", false},
      {"gl.ShaderSource(vs)", "ShaderSource", false},
      {"gl.ShaderSource('x', 'void main() {}')", "ShaderSource", false},
      {"gl.ShaderSource(vs, {})", "ShaderSource", false},
      {"gl.CompileShader()", "CompileShader", false},
      {"gl.CompileShader('x')", "CompileShader", false},
      {"gl.AttachShader(prog)", "AttachShader", false},
      {"gl.AttachShader({}, vs)", "AttachShader", false},
      {"gl.LinkProgram(true)", "LinkProgram", false},
      {"gl.UseProgram()", "UseProgram", false},
      {"gl.GetShaderInfoLog('x')", "GetShaderInfoLog", false},
      {"gl.GetProgramInfoLog()", "GetProgramInfoLog", false},
      {"gl.GetShader(vs)", "GetShader", false},
      {"gl.GetShader('x', 'NO_SUCH_NAME')", "GetShader", false},
      {"gl.GetShader(vs, 'compile_status')", "GetShader", true},
      {"gl.GetProgram(prog, 'INFO_LOG_LENGTH')", "GetProgram", true},
      {"gl.GetProgram('x', 'LINK_STATUS')", "GetProgram", false},
      {"gl.GetProgram(prog, {})", "GetProgram", false},
      {"gl.UniformI(1)", "UniformI", false},
      {"gl.UniformI('x', 1)", "UniformI", false},
      {"gl.UniformF(1)", "UniformF", false},
      {"gl.UniformF(1, 2, 3, 4, 5, 'x')", "UniformF", false},
      {"gl.VertexAttribF()", "VertexAttribF", false},
      {"gl.VertexAttribF(1, true)", "VertexAttribF", false},
      {"gl.GetUniformLocation(prog)", "GetUniformLocation", false},
      {"gl.GetUniformLocation('x', 'tint')", "GetUniformLocation", false},
      {"gl.GetAttribLocation(prog, {})", "GetAttribLocation", false},
  };
  for (auto const& c : cases) {
    std::string expected = c.string_text ? string_text(c.function) : argument_text(c.function);
    EXPECT_EQ(expected, eval(c.call)) << c.call;
  }
  // Numeric strings are numbers and numbers are texts.
  EXPECT_EQ("", eval("gl.CompileShader(tostring(vs)) gl.ShaderSource(vs, 12)"));
}

TEST_F(GlShaderTest, ShadersCompileAndAProgramLinksAndIsUsed) {
  EXPECT_EQ("TRUE TRUE TRUE", build());
  // DELETE_STATUS is FALSE because nothing has been deleted yet.
  EXPECT_EQ("VERTEX_SHADER FRAGMENT_SHADER FALSE TRUE",
            eval("return gl.GetShader(vs, 'SHADER_TYPE'), gl.GetShader(fs, 'SHADER_TYPE'), "
                 "gl.GetShader(vs, 'DELETE_STATUS'), gl.GetProgram(prog, 'LINK_STATUS')"));

  EXPECT_EQ("", eval("gl.UseProgram(prog)"));
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(static_cast<GLint>(prog), current);
  EXPECT_EQ("", eval("gl.UseProgram(0)"));
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(0, current);
  // None of these calls may leave an OpenGL error behind.
  EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

TEST_F(GlShaderTest, ShaderSourceHandsOverTheWholeText) {
  EXPECT_EQ("", eval("gl.ShaderSource(vs, 'void main(){}')"));  // 13 characters
  GLint length = 0;
  glGetShaderiv(vs, GL_SHADER_SOURCE_LENGTH, &length);
  // OpenGL counts the terminating zero, so 13 characters report 14.
  EXPECT_EQ(14, length);  // with the terminating zero
  char source[32] = {};
  glGetShaderSource(vs, sizeof source, nullptr, source);
  EXPECT_STREQ("void main(){}", source);

  // A source with a zero byte is refused with where the byte is, and leaves the shader's
  // source as it was. The kind tests come first.
  struct { char const* call; char const* reason; } refused[] = {
      {"gl.ShaderSource(vs, 'void main(){}\\0xx')", "a zero byte at position 14 of 16"},
      {"gl.ShaderSource(vs, '\\0')", "a zero byte at position 1 of 1"},
      {"gl.ShaderSource(vs, 'a\\0b\\0')", "a zero byte at position 2 of 4"},
  };
  for (auto const& c : refused)
    EXPECT_EQ(argument_text("ShaderSource") + ": the source holds " + c.reason +
                  ", and OpenGL would compile only the text before it",
              eval(c.call))
        << c.call;
  // A bad shader name is reported before the zero byte is looked at.
  EXPECT_EQ(argument_text("ShaderSource"), eval("gl.ShaderSource('x', 'a\\0')"));
  glGetShaderiv(vs, GL_SHADER_SOURCE_LENGTH, &length);
  // Still 14, so the refused calls left the source as it was.
  EXPECT_EQ(14, length);
}

TEST_F(GlShaderTest, InfoLogsGiveTheCompilersAndLinkersWords) {
  // Objects that have no log yet, and names OpenGL does not know, give the empty log.
  EXPECT_EQ(" ", eval("return gl.GetShaderInfoLog(vs), gl.GetProgramInfoLog(prog)"));
  // 123456 names no object, so OpenGL flags INVALID_VALUE, which the next call reads.
  EXPECT_EQ(" ", eval("return gl.GetShaderInfoLog(123456), gl.GetProgramInfoLog(123456)"));
  EXPECT_EQ("INVALID_VALUE", eval("return gl.GetError()"));

  set_text("broken", "void main() { gl_Position = undeclared_thing; }");
  EXPECT_EQ("FALSE", eval("gl.ShaderSource(vs, broken) gl.CompileShader(vs) "
                          "return gl.GetShader(vs, 'COMPILE_STATUS')"));
  std::string log = eval("return gl.GetShaderInfoLog(vs)");
  GLint length = 0;
  glGetShaderiv(vs, GL_INFO_LOG_LENGTH, &length);
  EXPECT_EQ(static_cast<size_t>(length - 1), log.size());  // without the terminating zero
  EXPECT_NE(std::string::npos, log.find("undeclared_thing")) << log;

  // A vertex shader that calls a function nobody defines compiles but does not link.
  set_text("vs_source", "void helper(); void main() { helper(); gl_Position = gl_Vertex; }");
  // The declaration is enough for compiling, but linking needs a body for helper.
  EXPECT_EQ("TRUE TRUE FALSE", build());
  std::string program_log = eval("return gl.GetProgramInfoLog(prog)");
  EXPECT_NE(std::string::npos, program_log.find("helper")) << program_log;
}

TEST_F(GlShaderTest, StateQueriesOfRefusedQueriesAnswerEnumError) {
  // Shader name 0 makes OpenGL flag INVALID_VALUE, and the binding answers ENUM_ERROR; TEXTURE_2D
  // passes the table lookup, but OpenGL refuses it as a program parameter with INVALID_ENUM.
  EXPECT_EQ("ENUM_ERROR", eval("return gl.GetShader(0, 'COMPILE_STATUS')"));
  EXPECT_EQ("INVALID_VALUE", eval("return gl.GetError()"));
  EXPECT_EQ("ENUM_ERROR", eval("return gl.GetProgram(prog, 'TEXTURE_2D')"));
  EXPECT_EQ("INVALID_ENUM", eval("return gl.GetError()"));
}

TEST_F(GlShaderTest, UniformsTakeOneValueOfAsManyComponentsAsGiven) {
  ASSERT_EQ("TRUE TRUE TRUE", build());
  ASSERT_EQ("", eval("gl.UseProgram(prog)"));
  // A name holding a zero byte finds no uniform and gives -1, like an unknown name.
  std::string locations = eval(
      "return gl.GetUniformLocation(prog, 'tint'), gl.GetUniformLocation(prog, 'nothing'), "
      "gl.GetUniformLocation(prog, 'tint\\0x')");
  EXPECT_EQ(std::to_string(uniform("tint")) + " -1 -1", locations);
  EXPECT_GE(uniform("tint"), 0);
  set_global("tint", static_cast<GLuint>(uniform("tint")));
  set_global("glow", static_cast<GLuint>(uniform("glow")));
  set_global("pair", static_cast<GLuint>(uniform("pair")));
  set_global("level", static_cast<GLuint>(uniform("level")));

  // The numeric string '0.5' counts as a number, and only the first four values are used.
  EXPECT_EQ("", eval("gl.UniformF(tint, 0.25, '0.5', 0.75, 1, 99)"));  // the fifth is unused
  EXPECT_EQ((F{0.25f, 0.5f, 0.75f, 1}), uniform_floats("tint", 4));
  EXPECT_EQ("", eval("gl.UniformF(glow, 0.1, 0.2, 0.3)"));
  EXPECT_EQ((F{0.1f, 0.2f, 0.3f}), uniform_floats("glow", 3));
  EXPECT_EQ("", eval("gl.UniformI(pair, 1, 2)"));
  EXPECT_EQ((I{1, 2}), uniform_ints("pair", 2));
  // Truncates toward zero: 2.9 becomes 2, and -2.9 becomes -2.
  EXPECT_EQ("", eval("gl.UniformI(pair, 2.9, -2.9)"));  // truncated
  EXPECT_EQ((I{2, -2}), uniform_ints("pair", 2));
  EXPECT_EQ("", eval("gl.UniformI(level, 7)"));
  EXPECT_EQ((I{7}), uniform_ints("level", 1));
  EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());

  // A count of values the uniform does not have is passed on, and OpenGL refuses it.
  EXPECT_EQ("INVALID_OPERATION", eval("gl.UniformF(tint, 1, 1) return gl.GetError()"));
  EXPECT_EQ((F{0.25f, 0.5f, 0.75f, 1}), uniform_floats("tint", 4));
}

TEST_F(GlShaderTest, VertexAttributesTakeUpToFourValues) {
  ASSERT_EQ("TRUE TRUE TRUE", build());
  std::string location = eval("return gl.GetAttribLocation(prog, 'weight')");
  GLint weight = glGetAttribLocation(prog, "weight");
  ASSERT_GT(weight, 0);  // 0 would be gl_Vertex's
  EXPECT_EQ(std::to_string(weight), location);
  EXPECT_EQ("-1", eval("return gl.GetAttribLocation(prog, 'nothing')"));
  set_global("weight", static_cast<GLuint>(weight));

  // Components left out default to 0, 0 and 1, so 5 alone reads back as (5, 0, 0, 1); values past
  // the fourth are dropped.
  EXPECT_EQ("", eval("gl.VertexAttribF(weight, 0.5, 0.25, 0.125)"));
  EXPECT_EQ((F{0.5f, 0.25f, 0.125f, 1}), attribute(weight));
  EXPECT_EQ("", eval("gl.VertexAttribF(weight, 5)"));
  EXPECT_EQ((F{5, 0, 0, 1}), attribute(weight));
  EXPECT_EQ("", eval("gl.VertexAttribF(weight, 1, 2, 3, 4, 5, 6)"));
  EXPECT_EQ((F{1, 2, 3, 4}), attribute(weight));
  EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

TEST_F(GlShaderTest, DrawingWithTheProgramColoursItsPixels) {
  ASSERT_EQ("TRUE TRUE TRUE", build());
  set_global("tint", static_cast<GLuint>(uniform("tint")));
  set_global("weight", static_cast<GLuint>(glGetAttribLocation(prog, "weight")));
  // The quad covers the whole viewport, and gl.Finish waits until it is drawn so the readback sees
  // it.
  char const* quad =
      "gl.ClearColor(0, 0, 0, 1) gl.Clear('COLOR_BUFFER_BIT') "
      "gl.VertexPointer({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) "
      "gl.EnableClientState('VERTEX_ARRAY') gl.DrawArrays('QUADS', 0, 4) gl.Finish()";

  // tint (1, 0.5, 0.25, 1) times weight (1, 1, 0, 1) gives (1, 0.5, 0, 1), so red is 255, blue is
  // 0, and green is 0.5 × 255 = 127.5, which may land on 127 or 128, hence the tolerance of 1.
  EXPECT_EQ("", eval(std::string("gl.UseProgram(prog) gl.UniformF(tint, 1, 0.5, 0.25, 1) "
                                 "gl.VertexAttribF(weight, 1, 1, 0, 1) ") + quad));
  std::vector<int> rgba = middle_pixel();
  EXPECT_EQ(255, rgba[0]);
  EXPECT_NEAR(128, rgba[1], 1);
  EXPECT_EQ(0, rgba[2]);

  // Without a program, fixed-function drawing in the current colour (white) is back.
  EXPECT_EQ("", eval(std::string("gl.UseProgram(0) ") + quad));
  EXPECT_EQ((std::vector<int>{255, 255, 255, 255}), middle_pixel());
}

}  // namespace
