// The OpenGL 2.0 shader and program function set of `gl`; `luaopen_opengl_ext` registers it.
// Scripts create shaders and programs through their handle classes and pass the handles'
// names here as numbers.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string_view>

#include "zemble/gl_binding.h"

using namespace gl_binding;

namespace {

// A text argument: a string, or a number taken as its text.
struct Text {
  using type = std::string_view;
  static bool test(lua_State* L, int i) { return lua_isstring(L, i); }
  static type get(lua_State* L, int i, char const*) {
    size_t length = 0;
    char const* text = lua_tolstring(L, i, &length);
    return type(text, length);
  }
};

// ShaderSource: the Lua string's whole text. OpenGL's compiler stops reading at a zero
// byte and still reports a successful compile, so a source holding one would lose
// everything after it without a word: it is refused, and the error says where the byte
// is (counting from 1, as Lua's string functions do).
int shader_source(lua_State* L, char const* name) {
  test_arg<UInt>(L, 1, name);
  test_arg<Text>(L, 2, name);
  std::string_view source = Text::get(L, 2, name);
  std::size_t zero = source.find('\0');
  if (zero != std::string_view::npos) {
    char reason[160];
    std::snprintf(reason, sizeof reason,
                  "the source holds a zero byte at position %zu of %zu, and OpenGL would compile only the text "
                  "before it",
                  zero + 1, source.size());
    argument_error(L, name, reason);
  }
  GLchar const* text = source.data();
  GLint length = static_cast<GLint>(source.size());
  glShaderSource(UInt::get(L, 1, name), 1, &text, &length);
  return 0;
}

// The info logs ------------------------------------------------------------------------

using ObjectQuery = void (*)(GLuint, GLenum, GLint*);
using LogReader = void (*)(GLuint, GLsizei, GLsizei*, GLchar*);

// The log without its terminating zero. An object OpenGL does not know answers no length
// and so has the empty log.
template <ObjectQuery Query, LogReader Read>
int info_log(lua_State* L, char const* name) {
  GLuint object = arg<UInt>(L, 1, name);
  GLint size = 0;
  Query(object, GL_INFO_LOG_LENGTH, &size);
  if (size <= 0) {
    lua_pushliteral(L, "");
    return 1;
  }
  Temporary<GLchar> log = zeroed<GLchar>(L, static_cast<size_t>(size), name);
  GLsizei written = 0;
  Read(object, size, &written, log.get());
  if (written < 0 || written >= size) written = size - 1;
  lua_pushlstring(L, log.get(), static_cast<size_t>(written));
  return 1;
}

// GetShader, GetProgram: one integer answer as an enumerant name. A query OpenGL refuses
// writes nothing, and the answer then reads as "ENUM_ERROR"; room is left for the few
// queries that answer more than one integer.
template <ObjectQuery Query>
int object_state(lua_State* L, char const* name) {
  test_arg<UInt>(L, 1, name);
  test_arg<Enum>(L, 2, name);
  GLenum pname = Enum::get(L, 2, name);
  GLuint object = UInt::get(L, 1, name);
  GLint answer[kVectorMinimum];
  std::fill(answer, answer + kVectorMinimum, ENUM_ERROR);
  Query(object, pname, answer);
  lua_pushstring(L, get_str_gl_enum(static_cast<GLenum>(answer[0])));
  return 1;
}

// GetUniformLocation, GetAttribLocation. A name holding a zero byte is no name in a
// shader, so it has no location; OpenGL would read only the part before the zero.
template <GLint (*Locate)(GLuint, GLchar const*)>
int location(lua_State* L, char const* name) {
  test_arg<UInt>(L, 1, name);
  test_arg<Text>(L, 2, name);
  GLuint program = UInt::get(L, 1, name);
  std::string_view text = Text::get(L, 2, name);
  GLint found = text.find('\0') == std::string_view::npos ? Locate(program, text.data()) : -1;
  lua_pushnumber(L, found);
  return 1;
}

// The variadic setters -----------------------------------------------------------------

// Each names how its values convert and the OpenGL call of k components (1 to 4) for
// one value at a location or attribute index.
struct UniformInts {
  using Kind = Int;
  static void set(GLint location, int k, GLint const* values) {
    static constexpr void (*forms[])(GLint, GLsizei, GLint const*) = {
        glUniform1iv, glUniform2iv, glUniform3iv, glUniform4iv};
    forms[k - 1](location, 1, values);
  }
};
struct UniformFloats {
  using Kind = Float;
  static void set(GLint location, int k, GLfloat const* values) {
    static constexpr void (*forms[])(GLint, GLsizei, GLfloat const*) = {
        glUniform1fv, glUniform2fv, glUniform3fv, glUniform4fv};
    forms[k - 1](location, 1, values);
  }
};
struct AttribFloats {
  using Kind = Float;
  static void set(GLint index, int k, GLfloat const* values) {
    static constexpr void (*forms[])(GLuint, GLfloat const*) = {
        glVertexAttrib1fv, glVertexAttrib2fv, glVertexAttrib3fv, glVertexAttrib4fv};
    forms[k - 1](static_cast<GLuint>(index), values);
  }
};

// A location or index, then one or more values, all numbers; values past the fourth are
// tested but not used. OpenGL reads exactly as many values as the form has components.
template <class Setter>
int set_values(lua_State* L, char const* name) {
  int n = lua_gettop(L);
  if (n < 2) argument_error(L, name);
  for (int i = 1; i <= n; ++i) test_arg<typename Setter::Kind>(L, i, name);
  int k = n - 1 < 4 ? n - 1 : 4;
  typename Setter::Kind::type values[4];
  for (int i = 0; i < k; ++i) values[i] = Setter::Kind::get(L, i + 2, name);
  Setter::set(Int::get(L, 1, name), k, values);
  return 0;
}

}  // namespace

const luaL_Reg opengl_ext[] = {
    GL_FUNCTION(ShaderSource, shader_source),
    GL_FUNCTION(CompileShader, call<glCompileShader, UInt>),
    GL_FUNCTION(AttachShader, call<glAttachShader, UInt, UInt>),
    GL_FUNCTION(LinkProgram, call<glLinkProgram, UInt>),
    GL_FUNCTION(UseProgram, call<glUseProgram, UInt>),
    GL_FUNCTION(GetShaderInfoLog, info_log<glGetShaderiv, glGetShaderInfoLog>),
    GL_FUNCTION(GetProgramInfoLog, info_log<glGetProgramiv, glGetProgramInfoLog>),
    GL_FUNCTION(GetShader, object_state<glGetShaderiv>),
    GL_FUNCTION(GetProgram, object_state<glGetProgramiv>),
    GL_FUNCTION(UniformI, set_values<UniformInts>),
    GL_FUNCTION(UniformF, set_values<UniformFloats>),
    GL_FUNCTION(GetUniformLocation, location<glGetUniformLocation>),
    GL_FUNCTION(VertexAttribF, set_values<AttribFloats>),
    GL_FUNCTION(GetAttribLocation, location<glGetAttribLocation>),
    {nullptr, nullptr},
};
