// The OpenGL context and Lua state behind the binding's tests.
#include "tests/unit/gl_fixture.h"

#include <GL/gl.h>


#include "vorn/log.h"
#include "zemble/gl_client_arrays.h"
#include "zemble/gl_error_flag.h"

namespace {

// Formats the values it is given: tables as their elements 1..n in braces.
constexpr char kShow[] = R"(
return function(...)
  local out = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    if type(v) == 'table' then
      local parts = {}
      for k = 1, #v do parts[k] = tostring(v[k]) end
      out[i] = '{' .. table.concat(parts, ',') .. '}'
    else
      out[i] = tostring(v)
    end
  end
  return table.concat(out, ' ')
end
)";

// "test:12: text" -> "text"
std::string without_position(std::string const& message) {
  if (message.compare(0, 5, "test:") != 0) return message;
  size_t end = message.find(": ", 5);
  return end == std::string::npos ? message : message.substr(end + 2);
}

}  // namespace

void GlTest::SetUpTestSuite() {
  static SDL_GLContext context = nullptr;
  if (context) return;
  ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* window = SDL_CreateWindow("gl tests", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(nullptr, window) << SDL_GetError();
  context = SDL_GL_CreateContext(window);
  ASSERT_NE(nullptr, context) << SDL_GetError();
  SDL_GL_MakeCurrent(window, context);
}

void GlTest::SetUp() {
  LogToFunction([](std::string const&) {}, false);  // gl.Get logs four lines per call
  L = luaL_newstate();
  luaL_openlibs(L);
  luaopen_opengl(L);
  luaopen_opengl_ext(L);
  lua_settop(L, 0);
  // Tests that set client arrays through OpenGL directly leave the binding's record of them
  // behind; the next test starts from what OpenGL holds.
  gl_binding::record_client_arrays();
  while (gl_binding::take_gl_error() != GL_NO_ERROR) {
  }
}

void GlTest::TearDown() { lua_close(L); }

std::string GlTest::eval(std::string const& chunk) {
  int base = lua_gettop(L);
  if (luaL_loadbuffer(L, kShow, sizeof kShow - 1, "=show") || lua_pcall(L, 0, 1, 0))
    return "error: show";
  if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test") || lua_pcall(L, 0, LUA_MULTRET, 0)) {
    std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(not a text)";
    lua_settop(L, base);
    return "error: " + without_position(message);
  }
  int results = lua_gettop(L) - base - 1;
  lua_call(L, results, 1);
  std::string shown = lua_tostring(L, -1);
  lua_settop(L, base);
  return shown;
}

std::string argument_text(char const* function) {
  return std::string("error: incorrect argument to function 'gl.") + function + "'";
}

std::string string_text(char const* function) {
  return std::string("error: incorrect string argument to function 'gl.") + function + "'";
}
