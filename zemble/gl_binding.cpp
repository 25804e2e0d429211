// The error texts, padded and held arrays, and the bounds check of array draws.
#include "zemble/gl_binding.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "zemble/debug.h"

namespace gl_binding {

void argument_error(lua_State* L, char const* name) {
  luaL_error(L, "incorrect argument to function 'gl.%s'", name);
  std::abort();  // luaL_error does not return
}

void string_error(lua_State* L, char const* name) {
  luaL_error(L, "incorrect string argument to function 'gl.%s'", name);
  std::abort();
}

namespace {

template <class T>
Temporary<T> pad(T* data, int n, int minimum) {
  if (n >= minimum) return Temporary<T>(data);
  T* grown = static_cast<T*>(std::realloc(data, sizeof(T) * minimum));
  CHECK(grown);
  std::memset(grown + n, 0, sizeof(T) * (minimum - n));
  return Temporary<T>(grown);
}

// Start address to length of every held array.
std::map<char const*, std::size_t>& held_regions() {
  static std::map<char const*, std::size_t> regions;
  return regions;
}

}  // namespace

Temporary<GLfloat> floats_at_least(lua_State* L, int index, int minimum) {
  GLfloat* data = nullptr;
  int n = get_arrayf(L, index, &data);
  return pad(data, n, minimum);
}

Temporary<GLdouble> doubles_at_least(lua_State* L, int index, int minimum) {
  GLdouble* data = nullptr;
  int n = get_arrayd(L, index, &data);
  return pad(data, n, minimum);
}

namespace {

struct Numbers {
  double (*value)(void const*, std::size_t);
  void const* values;
  std::size_t n;
};

// Under lua_pcall: the table is argument 1, the numbers argument 2.
int store_all(lua_State* L) {
  auto const* numbers = static_cast<Numbers const*>(lua_touserdata(L, 2));
  for (std::size_t i = 0; i < numbers->n; ++i) {
    lua_pushnumber(L, numbers->value(numbers->values, i));
    lua_rawseti(L, 1, static_cast<int>(i + 1));
  }
  return 0;
}

}  // namespace

// Lua's own "not enough memory" or "table overflow" are caught, so that the caller raises
// its own text instead.
bool store_numbers(lua_State* L, int index, double (*value)(void const*, std::size_t), void const* values,
                   std::size_t n) {
  if (n > kLongestTable) return false;
  if (index < 0) index = lua_gettop(L) + index + 1;
  Numbers numbers{value, values, n};
  lua_pushcfunction(L, store_all);
  lua_pushvalue(L, index);
  lua_pushlightuserdata(L, &numbers);
  if (lua_pcall(L, 2, 0, 0) == 0) return true;
  lua_pop(L, 1);
  return false;
}

void HeldArray::Hold(void* data, std::size_t bytes) {
  auto& regions = held_regions();
  if (data_) {
    regions.erase(static_cast<char const*>(data_));
    std::free(data_);
  }
  data_ = data;
  if (data_) regions[static_cast<char const*>(data_)] = bytes;
}

void HeldArray::HoldIfTaken(void* data, std::size_t bytes, GLenum pointer) {
  void* taken = nullptr;
  glGetPointerv(pointer, &taken);
  if (taken == data)
    Hold(data, bytes);
  else
    std::free(data);
  record_client_arrays();
}

std::size_t held_bytes_from(void const* p) {
  auto const& regions = held_regions();
  char const* c = static_cast<char const*>(p);
  auto after = regions.upper_bound(c);
  if (after == regions.begin()) return 0;
  auto region = std::prev(after);
  std::size_t offset = static_cast<std::size_t>(c - region->first);
  return offset < region->second ? region->second - offset : 0;
}

namespace {

// Where OpenGL answers for one client array.
struct ClientArray {
  GLenum array;
  GLenum pointer;
  GLenum size;    // 0: the size is fixed
  int fixed_size;
  GLenum type;    // 0: the elements are GLboolean
  GLenum stride;
};

constexpr ClientArray kClientArrays[] = {
    {GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_POINTER, GL_VERTEX_ARRAY_SIZE, 0, GL_VERTEX_ARRAY_TYPE,
     GL_VERTEX_ARRAY_STRIDE},
    {GL_NORMAL_ARRAY, GL_NORMAL_ARRAY_POINTER, 0, 3, GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE},
    {GL_COLOR_ARRAY, GL_COLOR_ARRAY_POINTER, GL_COLOR_ARRAY_SIZE, 0, GL_COLOR_ARRAY_TYPE,
     GL_COLOR_ARRAY_STRIDE},
    {GL_INDEX_ARRAY, GL_INDEX_ARRAY_POINTER, 0, 1, GL_INDEX_ARRAY_TYPE, GL_INDEX_ARRAY_STRIDE},
    {GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_POINTER, GL_TEXTURE_COORD_ARRAY_SIZE, 0,
     GL_TEXTURE_COORD_ARRAY_TYPE, GL_TEXTURE_COORD_ARRAY_STRIDE},
    {GL_EDGE_FLAG_ARRAY, GL_EDGE_FLAG_ARRAY_POINTER, 0, 1, 0, GL_EDGE_FLAG_ARRAY_STRIDE},
};
constexpr std::size_t kClientArrayCount = sizeof kClientArrays / sizeof kClientArrays[0];

// Client arrays that no function of `gl` can point anywhere: enabled, OpenGL would read
// through a pointer nobody handed it.
constexpr GLenum kUnsettableArrays[] = {GL_FOG_COORD_ARRAY, GL_SECONDARY_COLOR_ARRAY};

// One client array as last recorded.
struct RecordedArray {
  bool enabled = false;
  GLint size = 0;
  GLint type = GL_UNSIGNED_BYTE;
  GLint stride = 0;
  void const* pointer = nullptr;
};

struct ClientRecord {
  RecordedArray arrays[kClientArrayCount];
  bool unsettable_enabled = false;  // OpenGL starts with every client array disabled
};

ClientRecord& client_record() {
  static ClientRecord record;
  return record;
}

RecordedArray read_array(ClientArray const& a) {
  RecordedArray r;
  r.enabled = glIsEnabled(a.array);
  r.size = a.fixed_size;
  if (a.size) glGetIntegerv(a.size, &r.size);
  if (a.type) glGetIntegerv(a.type, &r.type);
  glGetIntegerv(a.stride, &r.stride);
  void* pointer = nullptr;
  glGetPointerv(a.pointer, &pointer);
  r.pointer = pointer;
  return r;
}

std::size_t type_size(GLenum type) {
  switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE: return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT: return 2;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT: return 4;
    default: return 8;  // GL_DOUBLE, and the widest for anything else
  }
}

// How many vertices, from the first, the held array that `r` points into holds in full.
long long vertices_held(RecordedArray const& r) {
  if (r.size <= 0 || r.stride < 0) return 0;
  long long element = static_cast<long long>(type_size(static_cast<GLenum>(r.type))) * r.size;
  long long step = r.stride ? r.stride : element;
  long long bytes = static_cast<long long>(held_bytes_from(r.pointer));
  return bytes < element ? 0 : (bytes - element) / step + 1;
}

}  // namespace

void record_client_arrays() {
  // Preset to what OpenGL never answers: it stays so when OpenGL answers nothing.
  GLint depth = -1;
  glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &depth);
  if (depth < 0) return;
  ClientRecord now;
  for (GLenum array : kUnsettableArrays)
    if (glIsEnabled(array)) now.unsettable_enabled = true;
  for (std::size_t i = 0; i < kClientArrayCount; ++i) now.arrays[i] = read_array(kClientArrays[i]);
  client_record() = now;
}

bool client_arrays_cover(long long lowest, long long highest) {
  if (highest < lowest) return true;
  ClientRecord const& record = client_record();
  if (record.unsettable_enabled) return false;
  for (RecordedArray const& r : record.arrays)
    if (r.enabled && (lowest < 0 || highest >= vertices_held(r))) return false;
  return true;
}

}  // namespace gl_binding
