// A real OpenGL context (a hidden SDL window) and a fresh Lua state with `gl` opened,
// for tests of the script OpenGL binding.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zemble/gl_common.h"

extern "C" {
#include <lualib.h>
}

// One Lua chunk and the text `GlTest::eval` must give for it.
struct Case {
  std::string chunk;
  std::string expected;
};

class GlTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 64;
  static constexpr int kHeight = 48;

  // One window and context for the whole process, made current once.
  static void SetUpTestSuite();

  void SetUp() override;
  void TearDown() override;

  // Runs `chunk` and returns its results joined by " " (tables as "{1,2,3}"), or
  // "error: " and the error text without its position.
  std::string eval(std::string const& chunk);

  // Evaluates every case and expects its text.
  void expect_all(std::vector<Case> const& cases) {
    for (auto const& c : cases) EXPECT_EQ(c.expected, eval(c.chunk)) << c.chunk;
  }

  lua_State* L = nullptr;
};

// The two error texts of a function of `gl`, for expectations.
std::string argument_text(char const* function);
std::string string_text(char const* function);
