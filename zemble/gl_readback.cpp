// The read-back functions of the OpenGL 1.1 set: each decides how many values OpenGL
// will write, provides an array that holds them all, and returns it to the script.
#include "zemble/gl_readback.h"

#include <algorithm>

#include "zemble/gl_binding.h"
#include "zemble/gl_pixels.h"

namespace gl_binding {

namespace {

bool is_table(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }

// An array OpenGL keeps writing into after the call that handed it over (the selection
// and feedback buffers, written while the render mode is SELECT or FEEDBACK). OpenGL
// refuses a new array while it is in that mode, and then keeps the old address: so the
// array held stays until OpenGL has taken another one. The last one is never released.
template <class T>
class WrittenArray {
 public:
  // After OpenGL was offered `offered`: holds it when OpenGL's pointer `pname` now shows
  // it (releasing the array held before), else releases it.
  void Settle(T* offered, GLenum pname) {
    void* taken = nullptr;
    glGetPointerv(pname, &taken);
    if (taken != offered) {
      std::free(offered);
      return;
    }
    std::free(data_);
    data_ = offered;
  }

 private:
  T* data_ = nullptr;
};

WrittenArray<GLuint> selection_array;
WrittenArray<GLfloat> feedback_array;

// An array for OpenGL to write `count` elements into, zeros until it does.
template <class T>
T* written_array(lua_State* L, GLint count, char const* name) {
  T* p = static_cast<T*>(std::calloc(count > 0 ? static_cast<std::size_t>(count) : 1, sizeof(T)));
  if (!p) argument_error(L, name);
  return p;
}

bool is_map2(GLenum target) { return target >= GL_MAP2_COLOR_4 && target <= GL_MAP2_VERTEX_4; }

// How many of the values glGetMapdv wrote the table holds: the control points for COEFF,
// one or two numbers for ORDER, two or four for DOMAIN.
std::size_t map_values(GLenum target, GLenum query, std::size_t points) {
  if (query == GL_ORDER) return is_map2(target) ? 2 : 1;
  if (query == GL_DOMAIN) return is_map2(target) ? 4 : 2;
  return points;
}

// The components of the formats GetTexImage serves; 0 for the others.
std::size_t tex_image_components(GLenum format) {
  switch (format) {
    case GL_RGBA: return 4;
    case GL_RGB: return 3;
    case GL_LUMINANCE_ALPHA: return 2;
    case GL_RED: case GL_GREEN: case GL_BLUE: case GL_ALPHA: case GL_LUMINANCE: return 1;
    default: return 0;
  }
}

// Pushes a new table of `count` elements and releases them; the argument text, with them
// released, when Lua cannot make a table that long.
template <class T>
void push_all(lua_State* L, Temporary<T> values, std::size_t count, char const* name) {
  lua_createtable(L, 0, 0);
  if (store_numbers(L, -1, values.get(), count)) return;
  values.reset();
  argument_error(L, name);
}

}  // namespace

GLint evaluator_components(GLenum target) {
  switch (target) {
    case GL_MAP1_COLOR_4: case GL_MAP1_TEXTURE_COORD_4: case GL_MAP1_VERTEX_4:
    case GL_MAP2_COLOR_4: case GL_MAP2_TEXTURE_COORD_4: case GL_MAP2_VERTEX_4:
      return 4;
    case GL_MAP1_NORMAL: case GL_MAP1_TEXTURE_COORD_3: case GL_MAP1_VERTEX_3:
    case GL_MAP2_NORMAL: case GL_MAP2_TEXTURE_COORD_3: case GL_MAP2_VERTEX_3:
      return 3;
    case GL_MAP1_TEXTURE_COORD_2: case GL_MAP2_TEXTURE_COORD_2:
      return 2;
    default:
      return 1;
  }
}

int are_textures_resident(lua_State* L, char const* name) {
  if (!is_table(L, 1)) argument_error(L, name);
  Temporary<GLboolean> answers(written_array<GLboolean>(L, static_cast<GLint>(lua_objlen(L, 1)), name));
  GLuint* raw = nullptr;
  int n = get_arrayui(L, 1, &raw);
  Temporary<GLuint> textures(raw);
  bool all_resident = glAreTexturesResident(n, textures.get(), answers.get());
  lua_createtable(L, 0, 0);
  for (int i = 0; i < n; ++i) set_field(L, static_cast<unsigned>(i + 1), all_resident ? 1 : answers[i]);
  return 1;
}

// The table holds the array as OpenGL left it at the call: zeros. A size longer than a
// table can be raises the argument text before OpenGL is offered anything.
int select_buffer(lua_State* L, char const* name) {
  GLint size = arg<Int>(L, 1, name);
  if (size > 0 && static_cast<std::size_t>(size) > kLongestTable) argument_error(L, name);
  GLuint* buffer = written_array<GLuint>(L, size, name);
  glSelectBuffer(size, buffer);
  lua_createtable(L, 0, 0);
  bool stored = store_numbers(L, -1, buffer, static_cast<std::size_t>(std::max(size, 0)));
  selection_array.Settle(buffer, GL_SELECTION_BUFFER_POINTER);
  if (!stored) argument_error(L, name);
  return 1;
}

int feedback_buffer(lua_State* L, char const* name) {
  test_arg<Int>(L, 1, name);
  test_arg<Enum>(L, 2, name);
  GLint size = Int::get(L, 1, name);
  GLenum type = Enum::get(L, 2, name);
  GLfloat* buffer = written_array<GLfloat>(L, size, name);
  glFeedbackBuffer(size, type, buffer);
  feedback_array.Settle(buffer, GL_FEEDBACK_BUFFER_POINTER);
  return 0;
}

int get_array(lua_State* L, char const* name) {
  GLenum query = arg<Enum>(L, 1, name);
  int count = get_count(query);
  Temporary<GLdouble> values = zeroed<GLdouble>(L, get_room(query, count), name);
  glGetDoublev(answerable_query(query), values.get());
  push_table(L, values.get(), count);
  return 1;
}

int get_const(lua_State* L, char const* name) {
  GLenum query = arg<Enum>(L, 1, name);
  int count = get_count(query);
  Temporary<GLint> values = zeroed<GLint>(L, get_room(query, count), name);
  glGetIntegerv(answerable_query(query), values.get());
  for (int i = 0; i < count; ++i) lua_pushstring(L, get_str_gl_enum(static_cast<GLenum>(values[i])));
  return count;
}

// The array has room for the control points of the map's order, and for what ORDER and
// DOMAIN write.
int get_map(lua_State* L, char const* name) {
  test_arg<Enum>(L, 1, name);
  test_arg<Enum>(L, 2, name);
  GLenum target = Enum::get(L, 1, name), query = Enum::get(L, 2, name);
  GLint order[2] = {1, 1};
  glGetMapiv(target, GL_ORDER, order);
  std::size_t points = static_cast<std::size_t>(std::max(order[0], 1)) * std::max(order[1], 1) *
                       evaluator_components(target);
  Temporary<GLdouble> values = zeroed<GLdouble>(L, std::max<std::size_t>(points, 4), name);
  glGetMapdv(target, query, values.get());
  push_table(L, values.get(), static_cast<int>(map_values(target, query, points)));
  return 1;
}

int get_pixel_map(lua_State* L, char const* name) {
  GLenum map = arg<Enum>(L, 1, name);
  bool is_map = map >= GL_PIXEL_MAP_I_TO_I && map <= GL_PIXEL_MAP_A_TO_A;
  GLint size = 0;
  glGetIntegerv(is_map ? map + (GL_PIXEL_MAP_I_TO_I_SIZE - GL_PIXEL_MAP_I_TO_I) : GL_PIXEL_MAP_R_TO_R_SIZE,
                &size);
  size = std::max(size, 0);
  Temporary<GLfloat> values = zeroed<GLfloat>(L, static_cast<std::size_t>(size), name);
  glGetPixelMapfv(map, values.get());
  push_table(L, values.get(), size);
  return 1;
}

// 128 bytes under the default pack state; the whole array OpenGL writes into under others.
int get_polygon_stipple(lua_State* L, char const* name) {
  std::size_t bytes = bitmap_bytes(PixelTransfer::kPack, 32, 32);
  if (bytes > kLongestTable) argument_error(L, name);
  Temporary<GLubyte> pattern = zeroed<GLubyte>(L, bytes, name);
  glGetPolygonStipple(pattern.get());
  push_all(L, std::move(pattern), bytes, name);
  return 1;
}

int get_tex_gen(lua_State* L, char const* name) {
  test_arg<Enum>(L, 1, name);
  test_arg<Enum>(L, 2, name);
  GLenum coord = Enum::get(L, 1, name), pname = Enum::get(L, 2, name);
  if (pname == GL_TEXTURE_GEN_MODE) {
    GLint mode[kVectorMinimum] = {};
    glGetTexGeniv(coord, pname, mode);
    lua_pushstring(L, get_str_gl_enum(static_cast<GLenum>(mode[0])));
    return 1;
  }
  GLdouble plane[kVectorMinimum] = {};
  glGetTexGendv(coord, pname, plane);
  push_table(L, plane, 4);
  return 1;
}

// width × height × components numbers under the default pack state; the whole array
// OpenGL writes into under others (and for every image of a three-dimensional level).
int get_tex_image(lua_State* L, char const* name) {
  test_arg<AnyEnum>(L, 1, name);
  test_arg<Int>(L, 2, name);
  test_arg<AnyEnum>(L, 3, name);
  GLenum target = AnyEnum::get(L, 1, name), format = AnyEnum::get(L, 3, name);
  GLint level = Int::get(L, 2, name);
  GLint width = 0, height = 0, depth = 1;
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &height);
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_DEPTH, &depth);
  std::size_t components = tex_image_components(format);
  if (!components) string_error(L, name);
  std::size_t bytes = image_bytes(PixelTransfer::kPack, width, height, depth, sizeof(GLfloat), components);
  std::size_t count = elements_for(bytes, sizeof(GLfloat));
  if (count > kLongestTable) argument_error(L, name);
  Temporary<GLfloat> pixels = zeroed<GLfloat>(L, count, name);
  glGetTexImage(target, level, format, GL_FLOAT, pixels.get());
  push_all(L, std::move(pixels), count, name);
  return 1;
}

int get_tex_level_parameter(lua_State* L, char const* name) {
  test_arg<AnyEnum>(L, 1, name);
  test_arg<Int>(L, 2, name);
  test_arg<AnyEnum>(L, 3, name);
  GLenum target = AnyEnum::get(L, 1, name), pname = AnyEnum::get(L, 3, name);
  GLfloat value[kVectorMinimum] = {};
  glGetTexLevelParameterfv(target, Int::get(L, 2, name), pname, value);
  lua_pushnumber(L, value[0]);
  return 1;
}

}  // namespace gl_binding
