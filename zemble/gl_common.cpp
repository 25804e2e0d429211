// The script OpenGL binding's core: the enumerant maps and conversions, bit masks, the
// array readers and the openers of `gl`.
#undef NDEBUG  // a defective enumerant table must stop the process in every build
#include "zemble/gl_common.h"

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "vorn/log.h"
#include "zemble/debug.h"
#include "zemble/gl_binding.h"

std::unordered_map<std::string_view, int> gl_string_to_enum;
std::unordered_map<int, char const*> gl_enum_to_string;
bool tabled = false;

void gl_table(gl_str_value const* rows) {
  if (tabled) return;
  for (gl_str_value const* row = rows; row->name; ++row) {
    std::string_view name(row->name);
    if (gl_string_to_enum.count(name)) {
      LOGF("what what %s\n", row->name);
      assert(0);
    }
    int value = static_cast<int>(row->value);
    gl_string_to_enum.emplace(name, value);
    gl_enum_to_string.emplace(value, row->name);  // keeps the first name of a value
  }
  tabled = true;
}

int get_enum(char const* text, int length) {
  if (length < 0) length = 0;
  auto found = gl_string_to_enum.find(std::string_view(text, static_cast<size_t>(length)));
  return found == gl_string_to_enum.end() ? ENUM_ERROR : found->second;
}

namespace {

// The OR of the names joined by "," in the `length` characters of `text`, or ENUM_ERROR.
GLenum joined_enum(char const* part, size_t length) {
  char const* end = part + length;
  GLenum result = 0;
  for (;;) {
    char const* comma = static_cast<char const*>(std::memchr(part, ',', end - part));
    int value = get_enum(part, static_cast<int>((comma ? comma : end) - part));
    if (!comma) {
      if (value != ENUM_ERROR) return result | static_cast<GLenum>(value);
      return result ? result : static_cast<GLenum>(ENUM_ERROR);
    }
    if (value != ENUM_ERROR) result |= static_cast<GLenum>(value);
    part = comma + 1;
  }
}

// Scripts pass the same few names over and over, and Lua keeps one copy of each distinct
// string, so the address of a name's text picks a slot of a small cache of converted
// texts. A slot answers only for the text it holds a copy of: a string collected and
// another made at the same address, or a new Lua state, finds no stale value. Texts longer
// than a slot holds are converted on every call.
constexpr size_t kCachedTextLength = 52;
constexpr int kCacheSlotBits = 6;

struct CachedName {
  size_t length = kCachedTextLength + 1;  // no text yet: matches none
  GLenum value = 0;
  char text[kCachedTextLength] = {};
};
CachedName name_cache[1 << kCacheSlotBits];

// Multiplicative hashing of the address: the top bits of the product mix all of its bits.
CachedName& cache_slot(char const* text) {
  uint64_t address = reinterpret_cast<uintptr_t>(text);
  return name_cache[(address * 0x9E3779B97F4A7C15ull) >> (64 - kCacheSlotBits)];
}

template <class Word>
Word load(char const* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Whether two texts of `length` bytes are equal, a word at a time and without reading
// past either: names are short, and a call to memcmp would cost as much as the compare.
bool same_text(char const* a, char const* b, size_t length) {
  uint64_t differ = 0;
  size_t i = 0;
  for (; i + 8 <= length; i += 8) differ |= load<uint64_t>(a + i) ^ load<uint64_t>(b + i);
  if (i + 4 <= length) {
    differ |= load<uint32_t>(a + i) ^ load<uint32_t>(b + i);
    i += 4;
  }
  if (i + 2 <= length) {
    differ |= load<uint16_t>(a + i) ^ load<uint16_t>(b + i);
    i += 2;
  }
  if (i < length) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

// Out of line, so that a cache hit runs the lean path alone.
[[gnu::noinline]] GLenum convert_and_keep(CachedName& slot, char const* text, size_t length) {
  slot.value = joined_enum(text, length);
  slot.length = length;
  std::memcpy(slot.text, text, length);
  return slot.value;
}

}  // namespace

bool read_gl_enum(lua_State* L, int index, GLenum* value) {
  size_t length = 0;
  char const* text = lua_tolstring(L, index, &length);
  if (!text) return false;
  // Before the maps are filled no answer is final, so nothing is kept.
  if (length > kCachedTextLength || !tabled) {
    *value = joined_enum(text, length);
    return true;
  }
  CachedName& slot = cache_slot(text);
  *value = slot.length == length && same_text(slot.text, text, length) ? slot.value
                                                                      : convert_and_keep(slot, text, length);
  return true;
}

GLenum get_gl_enum(lua_State* L, int index) {
  GLenum value = static_cast<GLenum>(ENUM_ERROR);
  read_gl_enum(L, index, &value);
  return value;
}

char const* get_str_gl_enum(GLenum value) {
  auto found = gl_enum_to_string.find(static_cast<int>(value));
  return found == gl_enum_to_string.end() ? "ENUM_ERROR" : found->second;
}

int str2mask(char const* text) {
  size_t length = std::strlen(text);
  unsigned mask = 0;
  size_t seen = 0;
  for (char const* c = text; *c; ++c) {
    if (*c != '0' && *c != '1') continue;
    if (*c == '1') mask |= 1u << ((length - 1 - seen) % 32);
    ++seen;
  }
  return static_cast<int>(mask);
}

char* mask2str(int mask) {
  static char text[17];
  for (int i = 0; i < 16; ++i) text[i] = (mask >> (15 - i)) & 1 ? '1' : '0';
  text[16] = '\0';
  return text;
}

namespace {

using gl_binding::to_int;
using gl_binding::to_uint;

// The element conversions of the array readers, from the value on top of the stack.
GLboolean element_b(lua_State* L) { return lua_toboolean(L, -1) ? 1 : 0; }
GLubyte element_ubyte(lua_State* L) {
  return static_cast<GLubyte>(static_cast<unsigned>(to_int(lua_tonumber(L, -1))));
}
GLushort element_us(lua_State* L) {
  return static_cast<GLushort>(static_cast<unsigned>(to_int(lua_tonumber(L, -1))));
}
GLuint element_ui(lua_State* L) { return to_uint(lua_tonumber(L, -1)); }
GLfloat element_f(lua_State* L) { return static_cast<GLfloat>(lua_tonumber(L, -1)); }
GLdouble element_d(lua_State* L) { return lua_tonumber(L, -1); }

int absolute(lua_State* L, int index) {
  return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}

template <class T>
T* allocate(size_t count) {
  T* p = static_cast<T*>(std::malloc(sizeof(T) * (count ? count : 1)));
  CHECK(p);
  return p;
}

// Elements 1 to `count` of the table at `index` into `out`.
template <class T, T (*convert)(lua_State*)>
void read_elements(lua_State* L, int index, int count, T* out) {
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, index, i);
    out[i - 1] = convert(L);
    lua_pop(L, 1);
  }
}

template <class T, T (*convert)(lua_State*)>
int read_flat(lua_State* L, int index, T** out) {
  index = absolute(L, index);
  int n = static_cast<int>(lua_objlen(L, index));
  T* values = allocate<T>(n);
  read_elements<T, convert>(L, index, n, values);
  *out = values;
  return n;
}

template <class T, T (*convert)(lua_State*)>
int read_rows(lua_State* L, int index, T** out, int* columns) {
  index = absolute(L, index);
  int rows = static_cast<int>(lua_objlen(L, index));
  lua_rawgeti(L, index, 1);
  if (lua_type(L, -1) != LUA_TTABLE) {
    lua_pop(L, 1);
    return -1;
  }
  int width = static_cast<int>(lua_objlen(L, -1));
  lua_pop(L, 1);
  T* values = allocate<T>(static_cast<size_t>(rows) * width);
  for (int r = 1; r <= rows; ++r) {
    lua_rawgeti(L, index, r);
    if (lua_type(L, -1) != LUA_TTABLE) {
      lua_pop(L, 1);
      std::free(values);
      return -1;
    }
    read_elements<T, convert>(L, lua_gettop(L), width, values + static_cast<size_t>(r - 1) * width);
    lua_pop(L, 1);
  }
  *out = values;
  *columns = width;
  return rows;
}

}  // namespace

int get_arrayb(lua_State* L, int index, GLboolean** out) { return read_flat<GLboolean, element_b>(L, index, out); }
int get_arrayubyte(lua_State* L, int index, GLubyte** out) { return read_flat<GLubyte, element_ubyte>(L, index, out); }
int get_arrayus(lua_State* L, int index, GLushort** out) { return read_flat<GLushort, element_us>(L, index, out); }
int get_arrayui(lua_State* L, int index, GLuint** out) { return read_flat<GLuint, element_ui>(L, index, out); }
int get_arrayf(lua_State* L, int index, GLfloat** out) { return read_flat<GLfloat, element_f>(L, index, out); }
int get_arrayd(lua_State* L, int index, GLdouble** out) { return read_flat<GLdouble, element_d>(L, index, out); }

int get_array2ubyte(lua_State* L, int index, GLubyte** out, int* columns) {
  return read_rows<GLubyte, element_ubyte>(L, index, out, columns);
}
int get_array2f(lua_State* L, int index, GLfloat** out, int* columns) {
  return read_rows<GLfloat, element_f>(L, index, out, columns);
}
int get_array2d(lua_State* L, int index, GLdouble** out, int* columns) {
  return read_rows<GLdouble, element_d>(L, index, out, columns);
}

void set_field(lua_State* L, unsigned index, double value) {
  lua_pushnumber(L, index);
  lua_pushnumber(L, value);
  lua_settable(L, -3);
}

int luaopen_opengl(lua_State* L) {
  gl_table(gl_enums);
  luaopen_opengl_common(L);
  luaL_openlib(L, "gl", opengl_full, 0);
  return 1;
}

void luaopen_opengl_common(lua_State* L) {
  luaL_openlib(L, "gl", opengl_common, 0);
  lua_settop(L, -2);
}

int luaopen_opengl_ext(lua_State* L) {
  luaL_openlib(L, "gl", opengl_ext, 0);
  return 1;
}
