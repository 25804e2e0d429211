// The common function set of `gl`: matrices, viewport, clearing, blending, depth and
// stencil, lighting, fog, textures, client-side vertex arrays and state queries.
#include <algorithm>
#include <cstring>

#include "vorn/log.h"
#include "zemble/gl_binding.h"
#include "zemble/gl_client_arrays.h"
#include "zemble/gl_error_flag.h"
#include "zemble/gl_pixels.h"

using namespace gl_binding;

namespace {

using SDouble = StringErrors<Double>;
using SFloat = StringErrors<Float>;

bool is_table(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }

// Drawing from the client arrays -------------------------------------------------------

int draw_arrays(lua_State* L, char const* name) {
  test_arg<Enum>(L, 1, name);
  test_arg<Int>(L, 2, name);
  test_arg<Int>(L, 3, name);
  GLenum mode = Enum::get(L, 1, name);
  GLint first = Int::get(L, 2, name);
  GLint count = Int::get(L, 3, name);
  if (count > 0 && !client_arrays_cover(first, static_cast<long long>(first) + count - 1))
    argument_error(L, name);
  glDrawArrays(mode, first, count);
  return 0;
}

int draw_elements(lua_State* L, char const* name) {
  test_arg<Enum>(L, 1, name);
  if (!is_table(L, 2)) argument_error(L, name);
  GLenum mode = Enum::get(L, 1, name);
  GLushort* raw = nullptr;
  int n = get_arrayus(L, 2, &raw);
  Temporary<GLushort> indices(raw);
  if (n > 0) {
    auto [lowest, highest] = std::minmax_element(raw, raw + n);
    if (!client_arrays_cover(*lowest, *highest)) {
      indices.reset();
      argument_error(L, name);
    }
  }
  glDrawElements(mode, n, GL_UNSIGNED_SHORT, raw);
  return 0;
}

// The pointer setters and their held arrays --------------------------------------------

HeldArray vertex_array, tex_coord_array, normal_array, color_array;

// VertexPointer, TexCoordPointer, ColorPointer: a flat table with a size, or rows.
template <void (*Pointer)(GLint, GLenum, GLsizei, void const*), HeldArray* held, GLenum pointer>
int sized_pointer(lua_State* L, char const* name) {
  if (!is_table(L, 1)) argument_error(L, name);
  GLdouble* data = nullptr;
  GLint size = 0;
  int count = 0;
  if (lua_isnumber(L, 2)) {
    size = to_int(lua_tonumber(L, 2));
    count = get_arrayd(L, 1, &data);
  } else {
    int columns = 0;
    int rows = get_array2d(L, 1, &data, &columns);
    if (rows < 0) argument_error(L, name);
    size = columns;
    count = rows * columns;
  }
  Pointer(size, GL_DOUBLE, 0, data);
  held->HoldIfTaken(data, sizeof(GLdouble) * count, pointer);
  return 0;
}

int normal_pointer(lua_State* L, char const* name) {
  if (!is_table(L, 1)) argument_error(L, name);
  GLdouble* data = nullptr;
  int columns = 0;
  int rows = get_array2d(L, 1, &data, &columns);
  int count = rows >= 0 ? rows * columns : get_arrayd(L, 1, &data);
  glNormalPointer(GL_DOUBLE, 0, data);
  normal_array.HoldIfTaken(data, sizeof(GLdouble) * count, GL_NORMAL_ARRAY_POINTER);
  return 0;
}

// Reads only inside the held array the pointer lies in: n is cut to what it holds.
int get_pointer(lua_State* L, char const* name) {
  test_arg<Enum>(L, 1, name);
  test_arg<Int>(L, 2, name);
  GLenum pname = Enum::get(L, 1, name);
  GLint n = Int::get(L, 2, name);
  void* pointer = nullptr;
  glGetPointerv(pname, &pointer);
  if (!pointer) return 0;
  bool bytes = pname == GL_EDGE_FLAG_ARRAY_POINTER;
  size_t available = held_bytes_from(pointer) / (bytes ? 1 : sizeof(GLdouble));
  int count = static_cast<int>(std::min<size_t>(n > 0 ? n : 0, available));
  lua_createtable(L, 0, 0);
  for (int i = 0; i < count; ++i) {
    double value;
    if (bytes) {
      value = static_cast<GLubyte const*>(pointer)[i];
    } else {
      std::memcpy(&value, static_cast<char const*>(pointer) + sizeof(GLdouble) * i, sizeof value);
    }
    set_field(L, static_cast<unsigned>(i + 1), value);
  }
  return 1;
}

// gl.Get -------------------------------------------------------------------------------

bool is_mask_query(GLenum pname) {
  return pname == GL_STENCIL_VALUE_MASK || pname == GL_LINE_STIPPLE_PATTERN ||
         pname == GL_STENCIL_WRITEMASK || pname == GL_INDEX_WRITEMASK;
}

}  // namespace

// Shared with gl.GetArray and gl.GetConst, which size their answers the same way.
namespace gl_binding {

int get_count(GLenum pname) {
  switch (pname) {
    case GL_MODELVIEW_MATRIX: case GL_PROJECTION_MATRIX: case GL_TEXTURE_MATRIX:
      return 16;
    case GL_CURRENT_COLOR: case GL_CURRENT_TEXTURE_COORDS: case GL_CURRENT_RASTER_COLOR:
    case GL_CURRENT_RASTER_TEXTURE_COORDS: case GL_CURRENT_RASTER_POSITION:
    case GL_LIGHT_MODEL_AMBIENT: case GL_FOG_COLOR: case GL_ACCUM_CLEAR_VALUE: case GL_VIEWPORT:
    case GL_SCISSOR_BOX: case GL_COLOR_CLEAR_VALUE: case GL_COLOR_WRITEMASK:
    case GL_MAP2_GRID_DOMAIN: case GL_TEXTURE_ENV_COLOR:
      return 4;
    case GL_CURRENT_NORMAL:
      return 3;
    case GL_POINT_SIZE_RANGE: case GL_POLYGON_MODE: case GL_DEPTH_RANGE: case GL_MAX_VIEWPORT_DIMS:
    case GL_MAP1_GRID_DOMAIN: case GL_MAP2_GRID_SEGMENTS:
      return 2;
    default:
      return 1;
  }
}

// How many doubles glGetDoublev may write for `pname`: names joined by "," can spell
// any parameter, so the array is never smaller than the longest fixed answer, and the
// lists of formats get room for all of theirs.
size_t get_room(GLenum pname, int count) {
  GLint listed = 0;
  if (pname == GL_COMPRESSED_TEXTURE_FORMATS) glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &listed);
  if (pname == GL_PROGRAM_BINARY_FORMATS) glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &listed);
  if (pname == GL_SHADER_BINARY_FORMATS) glGetIntegerv(GL_NUM_SHADER_BINARY_FORMATS, &listed);
  return std::max<size_t>({static_cast<size_t>(count), static_cast<size_t>(kVectorMinimum),
                           static_cast<size_t>(std::max(listed, 0))});
}

GLenum answerable_query(GLenum pname) {
  constexpr GLenum kDeviceLuid = 0x9599, kDeviceNodeMask = 0x959A;
  return pname == kDeviceLuid || pname == kDeviceNodeMask ? static_cast<GLenum>(ENUM_ERROR) : pname;
}

}  // namespace gl_binding

namespace {

int get(lua_State* L, char const* name) {
  GLenum pname = arg<Enum>(L, 1, name);
  if (is_mask_query(pname)) {
    GLint mask = 0;
    glGetIntegerv(pname, &mask);
    lua_pushstring(L, mask2str(mask));
    return 1;
  }
  int count = get_count(pname);
  LOGF("mallocing %d\n", static_cast<int>(sizeof(GLdouble)) * count);
  Temporary<GLdouble> values = zeroed<GLdouble>(L, get_room(pname, count), name);
  values[0] = 1234.0;
  glGetDoublev(answerable_query(pname), values.get());
  LOGF("GLGET2 %d %d %f\n", 3384, static_cast<int>(pname), values[0]);
  LOGF("%f\n", values[0]);
  LOGF("err %d\n", static_cast<int>(take_gl_error()));
  for (int i = 0; i < count; ++i) lua_pushnumber(L, values[i]);
  return count;
}

// Queries with fixed result sizes ------------------------------------------------------

int get_error(lua_State* L, char const*) {
  GLenum error = take_gl_error();
  lua_pushstring(L, error == GL_NO_ERROR ? "NO_ERROR" : get_str_gl_enum(error));
  return 1;
}

int get_string(lua_State* L, char const* name) {
  GLubyte const* text = glGetString(arg<Enum>(L, 1, name));
  if (text)
    lua_pushstring(L, reinterpret_cast<char const*>(text));
  else
    lua_pushnil(L);
  return 1;
}

int get_clip_plane(lua_State* L, char const* name) {
  GLenum plane = arg<Enum>(L, 1, name);
  GLdouble equation[4] = {0, 0, 0, 0};
  glGetClipPlane(plane, equation);
  push_table(L, equation, 4);
  return 1;
}

int light_values(GLenum pname) {
  switch (pname) {
    case GL_AMBIENT: case GL_DIFFUSE: case GL_SPECULAR: case GL_POSITION: return 4;
    case GL_SPOT_DIRECTION: return 3;
    default: return 1;
  }
}

int material_values(GLenum pname) {
  switch (pname) {
    case GL_AMBIENT: case GL_DIFFUSE: case GL_SPECULAR: case GL_EMISSION: return 4;
    case GL_COLOR_INDEXES: return 3;
    default: return 1;
  }
}

// GetLight, GetMaterial: two names, a table of as many values as the pname has.
template <void (*Query)(GLenum, GLenum, GLfloat*), int (*values_of)(GLenum)>
int get_light_like(lua_State* L, char const* name) {
  test_arg<Enum>(L, 1, name);
  test_arg<Enum>(L, 2, name);
  GLenum which = Enum::get(L, 1, name);
  GLenum pname = Enum::get(L, 2, name);
  GLfloat values[kVectorMinimum] = {};
  Query(which, pname, values);
  push_table(L, values, values_of(pname));
  return 1;
}

int get_tex_env(lua_State* L, char const* name) {
  GLenum pname = arg<Enum>(L, 1, name);
  if (pname == GL_TEXTURE_ENV_MODE) {
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    lua_pushstring(L, get_str_gl_enum(static_cast<GLenum>(mode)));
    return 1;
  }
  if (pname != GL_TEXTURE_ENV_COLOR) string_error(L, name);
  GLfloat color[kVectorMinimum] = {};
  glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
  push_table(L, color, 4);
  return 1;
}

// A query OpenGL refuses writes nothing: the integer answer then stays ENUM_ERROR and
// reads as "ENUM_ERROR", the float answers stay 0.
int get_tex_parameter(lua_State* L, char const* name) {
  test_arg<AnyEnum>(L, 1, name);
  test_arg<AnyEnum>(L, 2, name);
  GLenum target = AnyEnum::get(L, 1, name);
  GLenum pname = AnyEnum::get(L, 2, name);
  if (pname == GL_TEXTURE_BORDER_COLOR || pname == GL_TEXTURE_PRIORITY) {
    GLfloat values[kVectorMinimum] = {};
    glGetTexParameterfv(target, pname, values);
    if (pname == GL_TEXTURE_PRIORITY) {
      lua_pushnumber(L, values[0]);
    } else {
      push_table(L, values, 4);
    }
    return 1;
  }
  GLint values[kVectorMinimum];
  std::fill(values, values + kVectorMinimum, ENUM_ERROR);
  glGetTexParameteriv(target, pname, values);
  lua_pushstring(L, get_str_gl_enum(static_cast<GLenum>(values[0])));
  return 1;
}

// The multi-kind setters ---------------------------------------------------------------

// Each setter names the OpenGL calls for a table, a number and (where it takes one) a
// name as its value, after `names` leading enumerants.
struct TexEnvSetter {
  static constexpr int names = 1;
  static constexpr bool takes_name = true;
  static void table(GLenum const* e, GLfloat const* v) { glTexEnvfv(GL_TEXTURE_ENV, e[0], v); }
  static void number(GLenum const* e, GLfloat v) { glTexEnvf(GL_TEXTURE_ENV, e[0], v); }
  static void name(GLenum const* e, GLenum v) { glTexEnvi(GL_TEXTURE_ENV, e[0], static_cast<GLint>(v)); }
};
struct FogSetter {
  static constexpr int names = 1;
  static constexpr bool takes_name = true;
  static void table(GLenum const* e, GLfloat const* v) { glFogfv(e[0], v); }
  static void number(GLenum const* e, GLfloat v) { glFogf(e[0], v); }
  static void name(GLenum const* e, GLenum v) { glFogi(e[0], static_cast<GLint>(v)); }
};
struct LightModelSetter {
  static constexpr int names = 1;
  static constexpr bool takes_name = false;
  static void table(GLenum const* e, GLfloat const* v) { glLightModelfv(e[0], v); }
  static void number(GLenum const* e, GLfloat v) { glLightModelf(e[0], v); }
  static void name(GLenum const*, GLenum) {}
};
struct MaterialSetter {
  static constexpr int names = 2;
  static constexpr bool takes_name = false;
  static void table(GLenum const* e, GLfloat const* v) { glMaterialfv(e[0], e[1], v); }
  static void number(GLenum const* e, GLfloat v) { glMaterialf(e[0], e[1], v); }
  static void name(GLenum const*, GLenum) {}
};
struct LightSetter {
  static constexpr int names = 2;
  static constexpr bool takes_name = false;
  static void table(GLenum const* e, GLfloat const* v) { glLightfv(e[0], e[1], v); }
  static void number(GLenum const* e, GLfloat v) { glLightf(e[0], e[1], v); }
  static void name(GLenum const*, GLenum) {}
};

// The leading names are tested, then converted; the value is tried as a table, a number,
// then (where taken) a name not tested. A table shorter than the pname's vector reaches
// OpenGL padded with zeros.
template <class Setter>
int set_by_kind(lua_State* L, char const* name) {
  GLenum names[Setter::names];
  for (int i = 1; i <= Setter::names; ++i) test_arg<Enum>(L, i, name);
  for (int i = 1; i <= Setter::names; ++i) names[i - 1] = Enum::get(L, i, name);
  int value = Setter::names + 1;
  if (is_table(L, value)) {
    Setter::table(names, floats_at_least(L, value, kVectorMinimum).get());
  } else if (lua_isnumber(L, value)) {
    Setter::number(names, static_cast<GLfloat>(lua_tonumber(L, value)));
  } else if (Setter::takes_name && lua_isstring(L, value)) {
    Setter::name(names, get_gl_enum(L, value));
  } else {
    argument_error(L, name);
  }
  return 0;
}

// Masks, matrices, normals, clip planes ------------------------------------------------

int stencil_func(lua_State* L, char const* name) {
  test_arg<Enum>(L, 1, name);
  test_arg<Int>(L, 2, name);
  GLenum func = Enum::get(L, 1, name);
  GLint ref = Int::get(L, 2, name);
  GLuint mask = arg<Mask>(L, 3, name);
  glStencilFunc(func, ref, mask);
  return 0;
}

// LoadMatrix, MultMatrix: a table of at least 16 numbers, of which OpenGL uses 16.
template <void (*Matrix)(GLdouble const*)>
int matrix(lua_State* L, char const* name) {
  if (!is_table(L, 1) || lua_objlen(L, 1) < 16) argument_error(L, name);
  GLdouble* values = nullptr;
  get_arrayd(L, 1, &values);
  Temporary<GLdouble> owned(values);
  Matrix(values);
  return 0;
}

int normal(lua_State* L, char const* name) {
  if (!is_table(L, 1)) return call<glNormal3d, Double, Double, Double>(L, name);
  if (lua_objlen(L, 1) < 3) argument_error(L, name);
  GLdouble* values = nullptr;
  get_arrayd(L, 1, &values);
  Temporary<GLdouble> owned(values);
  glNormal3dv(values);
  return 0;
}

int clip_plane(lua_State* L, char const* name) {
  test_arg<Enum>(L, 1, name);
  if (!is_table(L, 2) || lua_objlen(L, 2) < 4) argument_error(L, name);
  GLenum plane = Enum::get(L, 1, name);
  GLdouble* values = nullptr;
  get_arrayd(L, 2, &values);
  Temporary<GLdouble> owned(values);
  glClipPlane(plane, values);
  return 0;
}

// Textures -----------------------------------------------------------------------------

int gen_textures(lua_State* L, char const* name) {
  GLint n = arg<Int>(L, 1, name);
  if (n < 1) {
    // OpenGL records INVALID_VALUE for a negative n. A count of 0 makes no name and no
    // error, so it is not passed on: once any name near 2^32 has been bound, Mesa looks
    // for a block of 0 free names by probing every one of the 2^32 keys in turn.
    GLuint none = 0;
    if (n < 0) glGenTextures(n, &none);
    lua_createtable(L, 0, 0);
    return 1;
  }
  Temporary<GLuint> names = zeroed<GLuint>(L, static_cast<size_t>(n), name);
  glGenTextures(n, names.get());
  push_table(L, names.get(), n);
  return 1;
}

int delete_textures(lua_State* L, char const* name) {
  if (!is_table(L, 1)) argument_error(L, name);
  GLuint* names = nullptr;
  int n = get_arrayui(L, 1, &names);
  Temporary<GLuint> owned(names);
  glDeleteTextures(n, names);
  return 0;
}

// gl.ReadPixels ------------------------------------------------------------------------

// How many floats glReadPixels writes for the rectangle under the current pack state
// (SIZE_MAX when that does not fit); none for a format that is no pixel format.
size_t floats_read(GLint width, GLint height, GLenum format) {
  if (!is_pixel_format(format)) return 0;
  return elements_for(image_bytes(PixelTransfer::kPack, width, height, 1, sizeof(GLfloat), format_components(format)),
                      sizeof(GLfloat));
}

// The values OpenGL may write go back into the script's table, which grows to hold them
// all; its other elements stay as they are. OpenGL writes into an array that holds the
// table's values first, so the places that it skips keep them. More values than a table
// can hold, or than memory holds, raise the argument text before any is stored.
int read_pixels(lua_State* L, char const* name) {
  for (int i = 1; i <= 4; ++i) test_arg<Int>(L, i, name);
  test_arg<Enum>(L, 5, name);
  if (!is_table(L, 6)) argument_error(L, name);
  GLenum format = Enum::get(L, 5, name);
  GLint x = Int::get(L, 1, name), y = Int::get(L, 2, name);
  GLint width = Int::get(L, 3, name), height = Int::get(L, 4, name);
  size_t written = floats_read(width, height, format);
  if (written > kLongestTable) argument_error(L, name);
  Temporary<GLfloat> pixels = zeroed<GLfloat>(L, std::max(lua_objlen(L, 6), written), name);
  GLfloat* given = nullptr;
  int n = get_arrayf(L, 6, &given);
  std::memcpy(pixels.get(), given, sizeof(GLfloat) * n);
  std::free(given);
  glReadPixels(x, y, width, height, format, GL_FLOAT, pixels.get());
  if (!store_numbers(L, 6, pixels.get(), written)) {
    pixels.reset();
    argument_error(L, name);
  }
  return 0;
}

}  // namespace

const luaL_Reg opengl_common[] = {
    GL_FUNCTION(AlphaFunc, call_in_turn<glAlphaFunc, Enum, Float>),
    GL_FUNCTION(BindTexture, call<glBindTexture, Enum, UInt>),
    GL_FUNCTION(BlendFunc, call<glBlendFunc, Enum, Enum>),
    GL_FUNCTION(Clear, call<glClear, Enum>),
    GL_FUNCTION(ClearColor, call<glClearColor, Float, Float, Float, Float>),
    GL_FUNCTION(ClearDepth, call<glClearDepth, DoubleViaFloat>),
    GL_FUNCTION(ClearStencil, call<glClearStencil, Int>),
    GL_FUNCTION(ColorPointer, sized_pointer<glColorPointer, &color_array, GL_COLOR_ARRAY_POINTER>),
    GL_FUNCTION(CullFace, call<glCullFace, Enum>),
    GL_FUNCTION(DepthFunc, call<glDepthFunc, Enum>),
    GL_FUNCTION(DepthMask, call<glDepthMask, Bool>),
    GL_FUNCTION(DepthRange, call<glDepthRange, DoubleViaFloat, DoubleViaFloat>),
    GL_FUNCTION(Disable, call<disable, Enum>),
    GL_FUNCTION(DisableClientState, call<disable_client_state, Enum>),
    GL_FUNCTION(DrawArrays, draw_arrays),
    GL_FUNCTION(DrawElements, draw_elements),
    GL_FUNCTION(Enable, call<enable, Enum>),
    GL_FUNCTION(EnableClientState, call<enable_client_state, Enum>),
    GL_FUNCTION(Finish, call<glFinish>),
    GL_FUNCTION(Flush, call<glFlush>),
    GL_FUNCTION(Fog, set_by_kind<FogSetter>),
    GL_FUNCTION(FrontFace, call<glFrontFace, Enum>),
    GL_FUNCTION(Frustum, call<glFrustum, Double, Double, Double, Double, Double, Double>),
    GL_FUNCTION(GenTextures, gen_textures),
    GL_FUNCTION(Get, get),
    GL_FUNCTION(GetClipPlane, get_clip_plane),
    GL_FUNCTION(GetError, get_error),
    GL_FUNCTION(GetLight, get_light_like<glGetLightfv, light_values>),
    GL_FUNCTION(GetMaterial, get_light_like<glGetMaterialfv, material_values>),
    GL_FUNCTION(GetPointer, get_pointer),
    GL_FUNCTION(GetString, get_string),
    GL_FUNCTION(GetTexEnv, get_tex_env),
    GL_FUNCTION(GetTexParameter, get_tex_parameter),
    GL_FUNCTION(Hint, call<glHint, Enum, Enum>),
    GL_FUNCTION(IsEnabled, call<glIsEnabled, Enum>),
    GL_FUNCTION(IsTexture, call<glIsTexture, UInt>),
    GL_FUNCTION(Light, set_by_kind<LightSetter>),
    GL_FUNCTION(LightModel, set_by_kind<LightModelSetter>),
    GL_FUNCTION(LineWidth, call<glLineWidth, Float>),
    GL_FUNCTION(LoadIdentity, call<glLoadIdentity>),
    GL_FUNCTION(LoadMatrix, matrix<glLoadMatrixd>),
    GL_FUNCTION(LogicOp, call<glLogicOp, Enum>),
    GL_FUNCTION(Material, set_by_kind<MaterialSetter>),
    GL_FUNCTION(MatrixMode, call<glMatrixMode, Enum>),
    GL_FUNCTION(MultMatrix, matrix<glMultMatrixd>),
    GL_FUNCTION(Normal, normal),
    GL_FUNCTION(NormalPointer, normal_pointer),
    GL_FUNCTION(Ortho, call<glOrtho, SDouble, SDouble, SDouble, SDouble, SDouble, SDouble>),
    GL_FUNCTION(PointSize, call<glPointSize, SFloat>),
    GL_FUNCTION(PolygonOffset, call<glPolygonOffset, SFloat, SFloat>),
    GL_FUNCTION(PopMatrix, call<glPopMatrix>),
    GL_FUNCTION(ReadPixels, read_pixels),
    GL_FUNCTION(Rotate, call<glRotated, Double, Double, Double, Double>),
    GL_FUNCTION(Scale, call<glScaled, Double, Double, Double>),
    GL_FUNCTION(Scissor, call<glScissor, Int, Int, Int, Int>),
    GL_FUNCTION(ShadeModel, call<glShadeModel, Enum>),
    GL_FUNCTION(StencilFunc, stencil_func),
    GL_FUNCTION(StencilMask, call<glStencilMask, Mask>),
    GL_FUNCTION(StencilOp, call<glStencilOp, Enum, Enum, Enum>),
    GL_FUNCTION(TexCoordPointer, sized_pointer<glTexCoordPointer, &tex_coord_array, GL_TEXTURE_COORD_ARRAY_POINTER>),
    GL_FUNCTION(TexEnv, set_by_kind<TexEnvSetter>),
    GL_FUNCTION(Translate, call<glTranslated, Double, Double, Double>),
    GL_FUNCTION(VertexPointer, sized_pointer<glVertexPointer, &vertex_array, GL_VERTEX_ARRAY_POINTER>),
    GL_FUNCTION(Viewport, call<glViewport, Int, Int, Int, Int>),
    GL_FUNCTION(ClipPlane, clip_plane),
    GL_FUNCTION(DeleteTextures, delete_textures),
    GL_FUNCTION(PushMatrix, call<glPushMatrix>),
    {nullptr, nullptr},
};
