// The rest of the OpenGL 1.1 function set of `gl`: immediate mode, accumulation and index
// colour, display lists, selection names, evaluators, pixel rectangles and bitmaps,
// copies into textures, attribute stacks and two more client arrays. `luaopen_opengl`
// registers it after the common set; its read-back functions are in gl_readback.cpp.
#include <algorithm>
#include <cstring>

#include "vorn/stack_scope.h"
#include "zemble/gl_binding.h"
#include "zemble/gl_client_arrays.h"
#include "zemble/gl_pixels.h"
#include "zemble/gl_readback.h"
#include "zemble/gl_transfer_copy.h"
#include "zemble/gl_transfer_draw.h"

using namespace gl_binding;

namespace {

using SFloat = StringErrors<Float>;

bool is_table(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }

// A value that is a number, or a boolean standing for 1.0 or 0.0.
struct FloatOrBool {
  using type = GLfloat;
  static bool test(lua_State* L, int i) { return lua_isnumber(L, i) || lua_type(L, i) == LUA_TBOOLEAN; }
  static type get(lua_State* L, int i, char const*) {
    if (lua_isnumber(L, i)) return static_cast<GLfloat>(lua_tonumber(L, i));
    return lua_toboolean(L, i) ? 1.0f : 0.0f;
  }
};

// A line stipple pattern: a mask whose number form is truncated as a GLint, low 16 bits.
struct StipplePattern : Mask {
  using type = GLushort;
  static type get(lua_State* L, int i, char const*) {
    int bits = lua_type(L, i) == LUA_TSTRING ? str2mask(lua_tostring(L, i)) : to_int(lua_tonumber(L, i));
    return static_cast<GLushort>(static_cast<unsigned>(bits));
  }
};

// `given` (holding `have` elements) as an array of at least `needed`, the rest zeros.
template <class T>
Temporary<T> padded(lua_State* L, Temporary<T> given, std::size_t have, std::size_t needed, char const* name) {
  if (needed <= have) return given;
  T* grown = static_cast<T*>(std::calloc(needed, sizeof(T)));
  if (!grown) {
    given.reset();
    argument_error(L, name);
  }
  std::memcpy(grown, given.get(), sizeof(T) * have);
  return Temporary<T>(grown);
}

// Vertex-like functions ----------------------------------------------------------------

using VectorForm = void (*)(GLdouble const*);

// A function that takes one table or a list of numbers and picks its OpenGL form by the
// count of values.
struct VertexLike {
  VectorForm forms[5];         // the call for 0 to 4 values; null: nothing is called
  int longest;                 // a longer table or argument list gives its first `longest`
  bool longer_table_is_cut;    // values, or (false) a longer table calls nothing
  int fewest_numbers;          // fewer number arguments than this: first text
  bool tests_every_argument;   // arguments after the `longest` first are tested too
};

constexpr VertexLike kVertex{{nullptr, nullptr, glVertex2dv, glVertex3dv, glVertex4dv}, 4, true, 2, true};
constexpr VertexLike kTexCoord{{nullptr, glTexCoord1dv, glTexCoord2dv, glTexCoord3dv, glTexCoord4dv},
                               4, false, 1, false};
constexpr VertexLike kRasterPos{{nullptr, nullptr, glRasterPos2dv, glRasterPos3dv, glRasterPos4dv},
                                4, true, 0, false};
constexpr VertexLike kColor{{nullptr, nullptr, nullptr, glColor3dv, glColor4dv}, 4, true, 0, false};
constexpr VertexLike kEvalCoord{{nullptr, glEvalCoord1dv, glEvalCoord2dv, nullptr, nullptr}, 2, true, 0, false};

template <VertexLike const& shape>
int vertex_table(lua_State* L) {
  GLdouble* raw = nullptr;
  int n = get_arrayd(L, 1, &raw);
  Temporary<GLdouble> values(raw);
  int count = n <= shape.longest ? n : (shape.longer_table_is_cut ? shape.longest : 0);
  if (shape.forms[count]) shape.forms[count](values.get());
  return 0;
}

// Each number is tested and converted by one call (lua_tonumberx accepts exactly what
// lua_isnumber does). A number is never a table, so argument 1 is looked at as a table
// only when it is no number; every failed test raises the same text, so the order of the
// tests after that shows only in which of them raises it.
template <VertexLike const& shape>
int vertex_like(lua_State* L, char const* name) {
  int given = lua_gettop(L);
  GLdouble values[4];
  int is_number = 0;
  if (given > 0) {
    values[0] = lua_tonumberx(L, 1, &is_number);
    if (!is_number && lua_type(L, 1) == LUA_TTABLE) return vertex_table<shape>(L);
  }
  if (given < shape.fewest_numbers || (given > 0 && !is_number)) argument_error(L, name);
  int count = std::min(given, shape.longest);
  for (int i = 2; i <= count; ++i) {
    values[i - 1] = lua_tonumberx(L, i, &is_number);
    if (!is_number) argument_error(L, name);
  }
  if (shape.tests_every_argument)
    for (int i = count + 1; i <= given; ++i) test_arg<Double>(L, i, name);
  if (shape.forms[count]) shape.forms[count](values);
  return 0;
}

// Array elements ------------------------------------------------------------------------

// An element that some enabled client array does not hold is refused, so that OpenGL
// reads nothing outside the scripts' arrays: inside a primitive or not, compiled into a
// display list or not (the check asks OpenGL nothing).
int array_element(lua_State* L, char const* name) {
  GLint i = arg<Int>(L, 1, name);
  if (i < 0 || !client_arrays_cover(i, i)) argument_error(L, name);
  glArrayElement(i);
  return 0;
}

// Single values from a table or a plain value ------------------------------------------

// Index, EdgeFlag: a table of at least one value (OpenGL reads one), else the plain form.
template <class Value, class Kind, int (*read)(lua_State*, int, Value**), void (*Vector)(Value const*),
          void (*Plain)(typename Kind::type)>
int one_value(lua_State* L, char const* name) {
  if (!is_table(L, 1)) return call<Plain, Kind>(L, name);
  if (lua_objlen(L, 1) < 1) argument_error(L, name);
  Value* raw = nullptr;
  read(L, 1, &raw);
  Temporary<Value> values(raw);
  Vector(values.get());
  return 0;
}

// Two corners as tables of at least two values each, or four numbers.
int rect(lua_State* L, char const* name) {
  if (!is_table(L, 1) || !is_table(L, 2)) return call<glRectd, Double, Double, Double, Double>(L, name);
  if (lua_objlen(L, 1) < 2 || lua_objlen(L, 2) < 2) argument_error(L, name);
  GLdouble* first = nullptr;
  GLdouble* second = nullptr;
  get_arrayd(L, 1, &first);
  get_arrayd(L, 2, &second);
  Temporary<GLdouble> owned_first(first), owned_second(second);
  glRectdv(first, second);
  return 0;
}

// Tables handed over with their count ---------------------------------------------------

int call_lists(lua_State* L, char const* name) {
  if (!is_table(L, 1)) argument_error(L, name);
  GLfloat* raw = nullptr;
  int n = get_arrayf(L, 1, &raw);
  Temporary<GLfloat> lists(raw);
  glCallLists(n, GL_FLOAT, lists.get());
  lists_called();
  return 0;
}

int prioritize_textures(lua_State* L, char const* name) {
  if (!is_table(L, 1) || !is_table(L, 2)) argument_error(L, name);
  GLuint* textures = nullptr;
  GLfloat* priorities = nullptr;
  int names = get_arrayui(L, 1, &textures);
  int values = get_arrayf(L, 2, &priorities);
  Temporary<GLuint> owned_textures(textures);
  Temporary<GLfloat> owned_priorities(priorities);
  glPrioritizeTextures(std::min(names, values), textures, priorities);
  return 0;
}

int pixel_map(lua_State* L, char const* name) {
  test_arg<AnyEnum>(L, 1, name);
  if (!is_table(L, 2)) argument_error(L, name);
  GLenum map = Enum::get(L, 1, name);
  GLfloat* raw = nullptr;
  int n = get_arrayf(L, 2, &raw);
  Temporary<GLfloat> values(raw);
  glPixelMapfv(map, n, values.get());
  return 0;
}

// The pointer setters and their held arrays --------------------------------------------

HeldArray index_array, edge_flag_array;

int index_pointer(lua_State* L, char const* name) {
  if (!is_table(L, 1)) argument_error(L, name);
  GLdouble* data = nullptr;
  int n = get_arrayd(L, 1, &data);
  glIndexPointer(GL_DOUBLE, 0, data);
  index_array.HoldIfTaken(data, sizeof(GLdouble) * n, GL_INDEX_ARRAY_POINTER);
  return 0;
}

int edge_flag_pointer(lua_State* L, char const* name) {
  if (!is_table(L, 1)) argument_error(L, name);
  GLboolean* data = nullptr;
  int n = get_arrayb(L, 1, &data);
  glEdgeFlagPointer(0, data);
  edge_flag_array.HoldIfTaken(data, sizeof(GLboolean) * n, GL_EDGE_FLAG_ARRAY_POINTER);
  return 0;
}

// Display lists ------------------------------------------------------------------------

int gen_lists(lua_State* L, char const* name) {
  lua_pushnumber(L, glGenLists(arg<Int>(L, 1, name)));
  return 1;
}

// OpenGL's count of hit records or feedback values is not returned.
void render_mode(GLenum mode) { glRenderMode(mode); }

// Evaluators ---------------------------------------------------------------------------

int eval_point(lua_State* L, char const* name) {
  int given = std::min(lua_gettop(L), 2);
  for (int i = 1; i <= given; ++i) test_arg<Int>(L, i, name);
  GLint i = to_int(lua_tonumber(L, 1));
  if (given == 1)
    glEvalPoint1(i);
  else
    glEvalPoint2(i, to_int(lua_tonumber(L, 2)));
  return 0;
}

int eval_mesh(lua_State* L, char const* name) {
  int given = lua_gettop(L);
  if (!lua_isstring(L, 1) || given < 3) argument_error(L, name);
  for (int i = 2; i <= given; ++i) test_arg<Int>(L, i, name);
  GLenum mode = Enum::get(L, 1, name);
  auto number = [L](int i) { return to_int(lua_tonumber(L, i)); };
  if (given >= 5)
    glEvalMesh2(mode, number(2), number(3), number(4), number(5));
  else
    glEvalMesh1(mode, number(2), number(3));
  return 0;
}

int map_grid(lua_State* L, char const* name) {
  if (lua_gettop(L) >= 6) return call<glMapGrid2d, Int, Double, Double, Int, Double, Double>(L, name);
  return call<glMapGrid1d, Int, Double, Double>(L, name);
}

int map1(lua_State* L, char const* name, GLenum target, GLint components) {
  if (!is_table(L, 4)) argument_error(L, name);
  GLdouble* raw = nullptr;
  int n = get_arrayd(L, 4, &raw);
  Temporary<GLdouble> points(raw);
  glMap1d(target, lua_tonumber(L, 2), lua_tonumber(L, 3), components, n / components, points.get());
  return 0;
}

// Rows of control points, each row holding its points' components one after the other.
int map2(lua_State* L, char const* name, GLenum target, GLint components) {
  if (!lua_isnumber(L, 4) || !lua_isnumber(L, 5) || !is_table(L, 6)) argument_error(L, name);
  GLdouble* raw = nullptr;
  int columns = 0;
  int rows = get_array2d(L, 6, &raw, &columns);
  if (rows < 0) argument_error(L, name);
  Temporary<GLdouble> points(raw);
  GLint uorder = columns / components;
  glMap2d(target, lua_tonumber(L, 2), lua_tonumber(L, 3), components, uorder, lua_tonumber(L, 4),
          lua_tonumber(L, 5), uorder * components, rows, points.get());
  return 0;
}

int map(lua_State* L, char const* name) {
  if (!lua_isstring(L, 1) || !lua_isnumber(L, 2) || !lua_isnumber(L, 3)) argument_error(L, name);
  GLenum target = Enum::get(L, 1, name);
  GLint components = evaluator_components(target);
  if (lua_gettop(L) <= 5) return map1(L, name, target, components);
  return map2(L, name, target, components);
}

// Pixel rectangles, bitmaps, the polygon stipple ----------------------------------------

// Rows of bytes; the row length is the bitmap's width in pixels. The bytes OpenGL reads
// past those given (rows padded to the unpack alignment) are zeros.
int bitmap(lua_State* L, char const* name) {
  for (int i = 1; i <= 4; ++i) test_arg<Float>(L, i, name);
  if (!is_table(L, 5)) argument_error(L, name);
  GLubyte* raw = nullptr;
  int columns = 0;
  int rows = get_array2ubyte(L, 5, &raw, &columns);
  if (rows < 0) argument_error(L, name);
  std::size_t have = static_cast<std::size_t>(rows) * columns;
  UnpackState state = unpack_state();
  PixelImage image{PixelKind::kBits, columns, rows, 1};
  Temporary<GLubyte> bytes = padded(L, Temporary<GLubyte>(raw), have, unpack_bytes(state, image), name);
  PlainUnpack plain(state, image, bytes.get());
  if (!plain.ready()) {
    bytes.reset();
    argument_error(L, name);
  }
  glBitmap(columns, rows, Float::get(L, 1, name), Float::get(L, 2, name), Float::get(L, 3, name),
           Float::get(L, 4, name), static_cast<GLubyte const*>(plain.pixels()));
  return 0;
}

// Rows of bytes, or one flat table of them: 32 rows or rows of 32 values, and at least as
// many bytes as OpenGL reads for the pattern.
int polygon_stipple(lua_State* L, char const* name) {
  if (!is_table(L, 1)) argument_error(L, name);
  GLubyte* raw = nullptr;
  int columns = 0;
  int rows = get_array2ubyte(L, 1, &raw, &columns);
  std::size_t have = static_cast<std::size_t>(rows) * columns;
  if (rows < 0) have = columns = get_arrayubyte(L, 1, &raw);
  Temporary<GLubyte> pattern(raw);
  UnpackState state = unpack_state();
  PixelImage image{PixelKind::kBits, 32, 32, 1};
  if ((columns != 32 && rows != 32) || have < unpack_bytes(state, image)) {
    pattern.reset();
    argument_error(L, name);
  }
  PlainUnpack plain(state, image, pattern.get());
  if (!plain.ready()) {
    pattern.reset();
    argument_error(L, name);
  }
  glPolygonStipple(static_cast<GLubyte const*>(plain.pixels()));
  return 0;
}

// A table holding fewer values than OpenGL reads for the image is refused.
int draw_pixels(lua_State* L, char const* name) {
  test_arg<Int>(L, 1, name);
  test_arg<Int>(L, 2, name);
  test_arg<AnyEnum>(L, 3, name);
  if (!is_table(L, 4)) argument_error(L, name);
  GLint width = Int::get(L, 1, name), height = Int::get(L, 2, name);
  GLenum format = AnyEnum::get(L, 3, name);
  GLfloat* raw = nullptr;
  int n = get_arrayf(L, 4, &raw);
  Temporary<GLfloat> pixels(raw);
  if (format == static_cast<GLenum>(ENUM_ERROR)) {
    pixels.reset();
    string_error(L, name);
  }
  UnpackState state = unpack_state();
  PixelImage image{PixelKind::kFloats, width, height, format_components(format)};
  if (sizeof(GLfloat) * static_cast<std::size_t>(n) < unpack_bytes(state, image)) {
    pixels.reset();
    argument_error(L, name);
  }
  PlainUnpack plain(state, image, pixels.get());
  if (!plain.ready()) {
    pixels.reset();
    argument_error(L, name);
  }
  auto const* values = static_cast<GLfloat const*>(plain.pixels());
  if (!draw_pixels_under_transfer(width, height, format, values))
    glDrawPixels(width, height, format, GL_FLOAT, values);
  return 0;
}

// Copies into textures -----------------------------------------------------------------

// Makes `own_copy` (OpenGL's copy into a texture) by the route the pixel transfer calls
// for; true when its texels must then be redone under the script's transfer.
template <class Copy>
bool copy_needs_redo(lua_State* L, char const* name, Copy own_copy) {
  TransferRoute route = transfer_route();
  if (route == TransferRoute::kRefused) argument_error(L, name);
  if (route == TransferRoute::kOpenGL) {
    own_copy();
    return false;
  }
  return copied_under_default_transfer(own_copy);
}

// Level, internal format, border, x, y, width and, for two dimensions, height. Under a
// pixel transfer other than the default, OpenGL's copy is made under the default one and
// its texels then get the pixels as the script's transfer gives them.
int copy_tex_image(lua_State* L, char const* name) {
  test_arg<Int>(L, 1, name);
  test_arg<Enum>(L, 2, name);
  for (int i = 3; i <= 6; ++i) test_arg<Int>(L, i, name);
  GLenum internal_format = Enum::get(L, 2, name);
  auto number = [L](int i) { return to_int(lua_tonumber(L, i)); };
  bool two = lua_gettop(L) > 6 && lua_isnumber(L, 7);
  GLenum target = two ? GL_TEXTURE_2D : GL_TEXTURE_1D;
  GLint level = number(1), border = number(3), x = number(4), y = number(5);
  GLsizei width = number(6), height = two ? number(7) : 1;
  auto own_copy = [=] {
    if (two)
      glCopyTexImage2D(target, level, internal_format, x, y, width, height, border);
    else
      glCopyTexImage1D(target, level, internal_format, x, y, width, border);
  };
  if (!copy_needs_redo(L, name, own_copy)) return 0;
  // OpenGL may keep the border, or strip it and keep the image inside it.
  GLint kept_border = border;
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_BORDER, &kept_border);
  GLint stripped = border - kept_border, stripped_rows = two ? stripped : 0;
  redo_under_transfer(target, level, -kept_border, -kept_border, x + stripped, y + stripped_rows,
                      width - 2 * stripped, height - 2 * stripped_rows);
  return 0;
}

// Level, x, y, xoffset, width and, for two dimensions, yoffset and height; under a pixel
// transfer as copy_tex_image.
int copy_tex_sub_image(lua_State* L, char const* name) {
  int given = lua_gettop(L);
  for (int i = 1; i <= given; ++i) test_arg<Int>(L, i, name);
  auto number = [L](int i) { return to_int(lua_tonumber(L, i)); };
  bool two = given > 6;
  GLenum target = two ? GL_TEXTURE_2D : GL_TEXTURE_1D;
  GLint level = number(1), x = number(2), y = number(3), xoffset = number(4), yoffset = two ? number(6) : 0;
  GLsizei width = number(5), height = two ? number(7) : 1;
  auto own_copy = [=] {
    if (two)
      glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
    else
      glCopyTexSubImage1D(target, level, xoffset, x, y, width);
  };
  if (copy_needs_redo(L, name, own_copy)) redo_under_transfer(target, level, xoffset, yoffset, x, y, width, height);
  return 0;
}

// Texture coordinate generation and texture parameters ---------------------------------

// A table shorter than the pname's vector reaches OpenGL padded with zeros.
int tex_gen(lua_State* L, char const* name) {
  test_arg<Enum>(L, 1, name);
  test_arg<Enum>(L, 2, name);
  GLenum coord = Enum::get(L, 1, name), pname = Enum::get(L, 2, name);
  if (is_table(L, 3))
    glTexGendv(coord, pname, doubles_at_least(L, 3, kVectorMinimum).get());
  else if (lua_isstring(L, 3))
    glTexGeni(coord, pname, static_cast<GLint>(get_gl_enum(L, 3)));
  else
    argument_error(L, name);
  return 0;
}

int tex_parameter(lua_State* L, char const* name) {
  test_arg<Enum>(L, 1, name);
  test_arg<Enum>(L, 2, name);
  GLenum target = Enum::get(L, 1, name), pname = Enum::get(L, 2, name);
  if (is_table(L, 3))
    glTexParameterfv(target, pname, floats_at_least(L, 3, kVectorMinimum).get());
  else if (lua_isnumber(L, 3))
    glTexParameterf(target, pname, static_cast<GLfloat>(lua_tonumber(L, 3)));
  else if (lua_isstring(L, 3))
    glTexParameteri(target, pname, static_cast<GLint>(get_gl_enum(L, 3)));
  else
    argument_error(L, name);
  return 0;
}

}  // namespace

const luaL_Reg opengl_full[] = {
    GL_FUNCTION(Accum, call_in_turn<glAccum, Enum, Float>),
    GL_FUNCTION(AreTexturesResident, are_textures_resident),
    GL_FUNCTION(ArrayElement, array_element),
    GL_FUNCTION(Begin, call<begin, Enum>),
    GL_FUNCTION(Bitmap, bitmap),
    GL_FUNCTION(CallList, call<call_list, UInt>),
    GL_FUNCTION(CallLists, call_lists),
    GL_FUNCTION(ClearAccum, call<glClearAccum, Float, Float, Float, Float>),
    GL_FUNCTION(ClearIndex, call<glClearIndex, Float>),
    GL_FUNCTION(Color, vertex_like<kColor>),
    GL_FUNCTION(ColorMaterial, call<glColorMaterial, Enum, Enum>),
    GL_FUNCTION(CopyPixels, call<copy_pixels, Int, Int, Int, Int, Enum>),
    GL_FUNCTION(DeleteLists, call<delete_lists, UInt, Int>),
    GL_FUNCTION(DrawBuffer, call<glDrawBuffer, Enum>),
    GL_FUNCTION(DrawPixels, draw_pixels),
    GL_FUNCTION(EdgeFlag, one_value<GLboolean, Bool, get_arrayb, glEdgeFlagv, glEdgeFlag>),
    GL_FUNCTION(EdgeFlagPointer, edge_flag_pointer),
    GL_FUNCTION(End, call<end>),
    GL_FUNCTION(EndList, call<glEndList>),
    GL_FUNCTION(EvalCoord, vertex_like<kEvalCoord>),
    GL_FUNCTION(EvalMesh, eval_mesh),
    GL_FUNCTION(EvalPoint, eval_point),
    GL_FUNCTION(FeedbackBuffer, feedback_buffer),
    GL_FUNCTION(GenLists, gen_lists),
    GL_FUNCTION(GetArray, get_array),
    GL_FUNCTION(GetConst, get_const),
    GL_FUNCTION(GetMap, get_map),
    GL_FUNCTION(GetPixelMap, get_pixel_map),
    GL_FUNCTION(GetPolygonStipple, get_polygon_stipple),
    GL_FUNCTION(GetTexGen, get_tex_gen),
    GL_FUNCTION(GetTexImage, get_tex_image),
    GL_FUNCTION(GetTexLevelParameter, get_tex_level_parameter),
    GL_FUNCTION(Index, one_value<GLdouble, Double, get_arrayd, glIndexdv, glIndexd>),
    GL_FUNCTION(IndexMask, call<glIndexMask, Mask>),
    GL_FUNCTION(IndexPointer, index_pointer),
    GL_FUNCTION(InitNames, call<glInitNames>),
    GL_FUNCTION(IsList, call<glIsList, UInt>),
    GL_FUNCTION(LineStipple, call<glLineStipple, Int, StipplePattern>),
    GL_FUNCTION(ListBase, call<glListBase, UInt>),
    GL_FUNCTION(LoadName, call<glLoadName, UInt>),
    GL_FUNCTION(Map, map),
    GL_FUNCTION(MapGrid, map_grid),
    GL_FUNCTION(NewList, call<glNewList, Int, Enum>),
    GL_FUNCTION(PassThrough, call<glPassThrough, SFloat>),
    GL_FUNCTION(PixelMap, pixel_map),
    GL_FUNCTION(PixelTransfer, call_in_turn<glPixelTransferf, Enum, FloatOrBool>),
    GL_FUNCTION(PixelZoom, call<glPixelZoom, SFloat, SFloat>),
    GL_FUNCTION(PolygonMode, call<glPolygonMode, Enum, Enum>),
    GL_FUNCTION(PolygonStipple, polygon_stipple),
    GL_FUNCTION(PopAttrib, call<glPopAttrib>),
    GL_FUNCTION(PopClientAttrib, call<pop_client_attrib>),
    GL_FUNCTION(PopName, call<glPopName>),
    GL_FUNCTION(PrioritizeTextures, prioritize_textures),
    GL_FUNCTION(PushClientAttrib, call<glPushClientAttrib, Enum>),
    GL_FUNCTION(PushName, call<glPushName, UInt>),
    GL_FUNCTION(RasterPos, vertex_like<kRasterPos>),
    GL_FUNCTION(ReadBuffer, call<glReadBuffer, Enum>),
    GL_FUNCTION(Rect, rect),
    GL_FUNCTION(RenderMode, call<render_mode, Enum>),
    GL_FUNCTION(SelectBuffer, select_buffer),
    GL_FUNCTION(TexCoord, vertex_like<kTexCoord>),
    GL_FUNCTION(TexGen, tex_gen),
    GL_FUNCTION(Vertex, vertex_like<kVertex>),
    GL_FUNCTION(ColorMask, call<glColorMask, Bool, Bool, Bool, Bool>),
    GL_FUNCTION(CopyTexImage, copy_tex_image),
    GL_FUNCTION(CopyTexSubImage, copy_tex_sub_image),
    GL_FUNCTION(PixelStore, call_in_turn<glPixelStoref, Enum, FloatOrBool>),
    GL_FUNCTION(PushAttrib, call<PushAttributes, Enum>),
    GL_FUNCTION(TexParameter, tex_parameter),
    {nullptr, nullptr},
};
