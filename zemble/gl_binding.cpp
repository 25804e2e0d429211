// The error texts, padded and held arrays.
#include "zemble/gl_binding.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "zemble/debug.h"
#include "zemble/gl_client_arrays.h"

namespace gl_binding {

// Shared by both argument_error forms; the second appends ": %s" by literal concatenation.
#define ARGUMENT_TEXT "incorrect argument to function 'gl.%s'"

void argument_error(lua_State* L, char const* name) {
  luaL_error(L, ARGUMENT_TEXT, name);
  std::abort();  // luaL_error does not return
}

void argument_error(lua_State* L, char const* name, char const* reason) {
  luaL_error(L, ARGUMENT_TEXT ": %s", name, reason);
  std::abort();
}

void string_error(lua_State* L, char const* name) {
  luaL_error(L, "incorrect string argument to function 'gl.%s'", name);
  std::abort();
}

namespace {

// Returns the array as is when it already has `minimum` elements; otherwise it grows it with
// realloc and zeroes the new tail. For example, n = 3 and minimum = 16 zero elements 3 to 15.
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
  // Built on first use and kept for the whole process.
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

// Passed to store_all as light userdata, so the reader and its values cross lua_pcall.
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
    // Lua keys start at 1; the int cast fits because n is at most kLongestTable.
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
  // Made absolute before the three pushes below would shift a relative index: -1 with 5 values on
  // the stack becomes 5.
  if (index < 0) index = lua_gettop(L) + index + 1;
  Numbers numbers{value, values, n};
  lua_pushcfunction(L, store_all);
  lua_pushvalue(L, index);
  lua_pushlightuserdata(L, &numbers);
  // lua_pcall catches Lua's memory or overflow error; on failure its message is the one value
  // left, popped next.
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
  // A null `data` holds nothing and records no region.
  if (data_) regions[static_cast<char const*>(data_)] = bytes;
}

void HeldArray::HoldIfTaken(void* data, std::size_t bytes, GLenum pointer) {
  void* taken = nullptr;
  // OpenGL's pointer equals `data` only when it took the new array.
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
  // The last region starting at or before `p` is the only one that can contain it. For example, a
  // region at 1000 of 64 bytes gives 54 for 1010, and 0 for 1064.
  auto after = regions.upper_bound(c);
  if (after == regions.begin()) return 0;
  auto region = std::prev(after);
  std::size_t offset = static_cast<std::size_t>(c - region->first);
  return offset < region->second ? region->second - offset : 0;
}

}  // namespace gl_binding
