// The shapes every function of `gl` is built from: the two error texts, one argument
// kind per way a script value becomes an OpenGL value, templates for "these arguments to
// one OpenGL call", temporary and held arrays. The function sets use them so that most
// of their functions are one row of their registration array.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "zemble/gl_common.h"

// A row of a registration array: the Lua name inside `gl` and the function's shape,
// which receives the Lua name for its error texts. `GL_FUNCTION(Viewport, call<...>)`.
#define GL_FUNCTION(lua_name, ...) \
  { #lua_name, [](lua_State* L) -> int { return __VA_ARGS__(L, #lua_name); } }

namespace gl_binding {

// "incorrect argument to function 'gl.<name>'": a wrong or missing argument.
[[noreturn]] void argument_error(lua_State* L, char const* name);
// The same text followed by ": " and why the argument cannot be used.
[[noreturn]] void argument_error(lua_State* L, char const* name, char const* reason);
// "incorrect string argument to function 'gl.<name>'": a name the function cannot use.
[[noreturn]] void string_error(lua_State* L, char const* name);

// Number conversions shared by every function.
// GLint, GLsizei and counts: truncation toward zero; outside the range, or NaN, INT_MIN.
inline GLint to_int(lua_Number x) {
  if (!(x > -2147483649.0 && x < 2147483648.0)) return INT_MIN;
  return static_cast<GLint>(x);
}
// GLuint: clamped to 0 .. 4294967295, then truncated toward zero (NaN gives 0).
inline GLuint to_uint(lua_Number x) {
  if (!(x > 0)) return 0;
  if (x >= 4294967295.0) return 4294967295u;
  return static_cast<GLuint>(x);
}

// Argument kinds. Each says how its position is tested (`test`) and converted (`get`);
// `get` runs only after `test` passed and may raise the string text itself.
struct Int {
  using type = GLint;
  static bool test(lua_State* L, int i) { return lua_isnumber(L, i); }
  static type get(lua_State* L, int i, char const*) { return to_int(lua_tonumber(L, i)); }
};
struct UInt {
  using type = GLuint;
  static bool test(lua_State* L, int i) { return lua_isnumber(L, i); }
  static type get(lua_State* L, int i, char const*) { return to_uint(lua_tonumber(L, i)); }
};
struct Float {
  using type = GLfloat;
  static bool test(lua_State* L, int i) { return lua_isnumber(L, i); }
  static type get(lua_State* L, int i, char const*) {
    return static_cast<GLfloat>(lua_tonumber(L, i));
  }
};
struct Double {
  using type = GLdouble;
  static bool test(lua_State* L, int i) { return lua_isnumber(L, i); }
  static type get(lua_State* L, int i, char const*) { return lua_tonumber(L, i); }
};
// A GLclampd that passes through the nearest single-precision value.
struct DoubleViaFloat {
  using type = GLdouble;
  static bool test(lua_State* L, int i) { return lua_isnumber(L, i); }
  static type get(lua_State* L, int i, char const*) {
    return static_cast<GLfloat>(lua_tonumber(L, i));
  }
};
// An enumerant or bit field: its test and its lookup are one step (`read`, which raises
// nothing); `finish` then raises the string text, in the order the function converts its
// arguments, where the kind refuses ENUM_ERROR.
template <bool refuses_enum_error>
struct EnumKind {
  using type = GLenum;
  static bool test(lua_State* L, int i) { return lua_isstring(L, i); }
  static bool read(lua_State* L, int i, type* value) { return read_gl_enum(L, i, value); }
  static type finish(lua_State* L, type value, char const* name) {
    if (refuses_enum_error && value == static_cast<GLenum>(ENUM_ERROR)) string_error(L, name);
    return value;
  }
  static type get(lua_State* L, int i, char const* name) { return finish(L, get_gl_enum(L, i), name); }
};
// An enumerant or bit field whose conversion must name something (else the string text).
using Enum = EnumKind<true>;
// An enumerant handed to OpenGL as converted, ENUM_ERROR included.
using AnyEnum = EnumKind<false>;
// A bit mask: a text of bit characters, or a number taken as a GLuint.
struct Mask {
  using type = GLuint;
  static bool test(lua_State* L, int i) {
    int t = lua_type(L, i);
    return t == LUA_TSTRING || t == LUA_TNUMBER;
  }
  static type get(lua_State* L, int i, char const*) {
    if (lua_type(L, i) == LUA_TSTRING) return static_cast<GLuint>(str2mask(lua_tostring(L, i)));
    return to_uint(lua_tonumber(L, i));
  }
};
struct Bool {
  using type = GLboolean;
  static bool test(lua_State* L, int i) { return lua_type(L, i) == LUA_TBOOLEAN; }
  static type get(lua_State* L, int i, char const*) { return lua_toboolean(L, i) ? GL_TRUE : GL_FALSE; }
};
// The same kind, but a failed test raises the string text (the few functions that have
// only that text).
template <class Kind>
struct StringErrors : Kind {
  static constexpr bool kind_error_is_string = true;
};

template <class Kind, class = void>
struct KindErrorIsString : std::false_type {};
template <class Kind>
struct KindErrorIsString<Kind, std::void_t<decltype(Kind::kind_error_is_string)>> : std::true_type {};

template <class Kind, class = void>
struct KindReads : std::false_type {};
template <class Kind>
struct KindReads<Kind, std::void_t<decltype(&Kind::read)>> : std::true_type {};

// Raises the text of a failed test of `Kind`.
template <class Kind>
[[noreturn]] void kind_error(lua_State* L, char const* name) {
  if (KindErrorIsString<Kind>::value) string_error(L, name);
  argument_error(L, name);
}

// Raises the function's text for `Kind` unless argument `i` passes its test.
template <class Kind>
void test_arg(lua_State* L, int i, char const* name) {
  if (!Kind::test(L, i)) kind_error<Kind>(L, name);
}

// The test phase of argument `i`: a kind that reads tests and converts in one step into
// `*value`; any other is only tested.
template <class Kind>
void test_or_read(lua_State* L, int i, char const* name, typename Kind::type* value) {
  if constexpr (KindReads<Kind>::value) {
    if (!Kind::read(L, i, value)) kind_error<Kind>(L, name);
  } else {
    test_arg<Kind>(L, i, name);
  }
}

// The conversion phase of argument `i`, after every argument passed its test.
template <class Kind>
typename Kind::type convert(lua_State* L, int i, char const* name, typename Kind::type read) {
  if constexpr (KindReads<Kind>::value)
    return Kind::finish(L, read, name);
  else
    return Kind::get(L, i, name);
}

// Tests argument `i` as `Kind` and converts it.
template <class Kind>
typename Kind::type arg(lua_State* L, int i, char const* name) {
  typename Kind::type value{};
  test_or_read<Kind>(L, i, name, &value);
  return convert<Kind>(L, i, name, value);
}

// Pushes what an OpenGL call returned: nothing, or a GLboolean as a Lua boolean.
template <class Result>
int push_result(lua_State* L, Result result) {
  static_assert(std::is_same_v<Result, GLboolean>, "only GLboolean results are pushed here");
  lua_pushboolean(L, result);
  return 1;
}

template <auto Fn, class Values>
int apply_and_push(lua_State* L, Values& values) {
  if constexpr (std::is_void_v<decltype(std::apply(Fn, values))>) {
    std::apply(Fn, values);
    return 0;
  } else {
    return push_result(L, std::apply(Fn, values));
  }
}

template <auto Fn, class... Kinds, std::size_t... I>
int call_tests_first(lua_State* L, char const* name, std::index_sequence<I...>) {
  (void)name;  // functions without arguments raise nothing
  std::tuple<typename Kinds::type...> read{};
  (test_or_read<Kinds>(L, static_cast<int>(I) + 1, name, &std::get<I>(read)), ...);
  // A braced list is evaluated left to right: names convert in argument order.
  std::tuple<typename Kinds::type...> values{convert<Kinds>(L, static_cast<int>(I) + 1, name, std::get<I>(read))...};
  return apply_and_push<Fn>(L, values);
}

template <auto Fn, class... Kinds, std::size_t... I>
int call_each_in_turn(lua_State* L, char const* name, std::index_sequence<I...>) {
  std::tuple<typename Kinds::type...> values{arg<Kinds>(L, static_cast<int>(I) + 1, name)...};
  return apply_and_push<Fn>(L, values);
}

// Arguments 1..n of the given kinds to one OpenGL call: every kind is tested before any
// name is converted. A GLboolean result becomes a Lua boolean.
template <auto Fn, class... Kinds>
int call(lua_State* L, char const* name) {
  return call_tests_first<Fn, Kinds...>(L, name, std::index_sequence_for<Kinds...>{});
}

// As `call`, but each argument is tested and converted before the next one is tested.
template <auto Fn, class... Kinds>
int call_in_turn(lua_State* L, char const* name) {
  return call_each_in_turn<Fn, Kinds...>(L, name, std::index_sequence_for<Kinds...>{});
}

// How many values the state query `pname` answers with (gl.Get, gl.GetArray, gl.GetConst).
int get_count(GLenum pname);
// How many values glGetDoublev or glGetIntegerv may write for `pname`, at least `count`.
size_t get_room(GLenum pname, int count);
// The pname to hand to glGet* for the state query `pname`. This Mesa calls through a null
// pointer for DEVICE_LUID_EXT and DEVICE_NODE_MASK_EXT (any glGet*, outside a primitive);
// they go as ENUM_ERROR, which it refuses as it refuses every unknown pname: INVALID_ENUM
// (INVALID_OPERATION inside a primitive), nothing written.
GLenum answerable_query(GLenum pname);

// A temporary array from an array reader or allocated for OpenGL to write into;
// released when it goes out of scope.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Temporary = std::unique_ptr<T[], FreeDeleter>;

// Where OpenGL reads a table of a length the caller does not know (a vector parameter
// whose size depends on the pname), the array handed over has at least this many
// elements; those the table lacks are 0. No OpenGL vector parameter is longer.
constexpr int kVectorMinimum = 16;

// The table at `index` as floats or doubles, padded with zeros to `minimum` elements
// (the array readers' conversions).
Temporary<GLfloat> floats_at_least(lua_State* L, int index, int minimum);
Temporary<GLdouble> doubles_at_least(lua_State* L, int index, int minimum);

// A zero-filled temporary array of `count` elements for OpenGL to write into; raises the
// function's argument text when that much memory cannot be had.
template <class T>
Temporary<T> zeroed(lua_State* L, std::size_t count, char const* name) {
  T* p = static_cast<T*>(std::calloc(count ? count : 1, sizeof(T)));
  if (!p) argument_error(L, name);
  return Temporary<T>(p);
}

// The most elements the binding puts into one table: LuaJIT's largest array part (it
// raises "table overflow" beyond).
constexpr std::size_t kLongestTable = std::size_t{1} << 27;

// Stores values[0 .. n-1] as numbers under the keys 1 to n of the table at `index`
// (raw, no metamethods). False when Lua could not make the table that long (more than
// kLongestTable elements, or no memory for them); the keys stored by then stay.
bool store_numbers(lua_State* L, int index, double (*value)(void const* values, std::size_t i),
                   void const* values, std::size_t n);
template <class T>
bool store_numbers(lua_State* L, int index, T const* values, std::size_t n) {
  auto value = [](void const* v, std::size_t i) { return static_cast<double>(static_cast<T const*>(v)[i]); };
  return store_numbers(L, index, value, values, n);
}

// Pushes a new table holding values[0 .. n-1] under the keys 1 to n.
template <class T>
void push_table(lua_State* L, T const* values, int n) {
  lua_createtable(L, 0, 0);
  for (int i = 0; i < n; ++i) set_field(L, static_cast<unsigned>(i + 1), static_cast<double>(values[i]));
}

// An array that OpenGL's client state keeps pointing into after the call that handed it
// over (the pointer setters' arrays). Holding a new one releases the old one, which OpenGL
// no longer reads by then; the last one is never released, so it outlives Lua restarts.
// Every held array is recorded with its size, so reads through OpenGL's pointers can be
// kept inside it.
class HeldArray {
 public:
  // Holds `data` (from malloc, `bytes` long) from now on; releases the array held before.
  void Hold(void* data, std::size_t bytes);
  // After `data` (from malloc, `bytes` long) was handed to the client array whose pointer
  // OpenGL answers for `pointer`: holds it as Hold does when OpenGL took it. Inside a
  // primitive that OpenGL executes it refuses a new pointer, answers no query and keeps
  // reading the old array, so then `data` is released and the array held before stays
  // (inside one opened while a list is compiled, it takes the pointer and says so). Either
  // way the client arrays are recorded anew (record_client_arrays).
  void HoldIfTaken(void* data, std::size_t bytes, GLenum pointer);
  void const* data() const { return data_; }

 private:
  void* data_ = nullptr;
};

// The number of bytes from `p` to the end of the held array that contains it, 0 when it
// lies in none.
std::size_t held_bytes_from(void const* p);

}  // namespace gl_binding
