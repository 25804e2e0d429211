// A real OpenGL context for tests of drawing: a hidden SDL window whose context renders
// into an offscreen framebuffer of a fixed size, with depth and stencil as the game's
// window has them, read back pixel by pixel.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>
#include <GL/gl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vorn/font.h"
#include "vorn/frame.h"
#include "vorn/input_stream.h"
#include "vorn/style.h"

struct Rgba {
  int r, g, b, a;
};

// A read-back of the whole target; y counts downwards from the top, as frames place things.
struct Picture {
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;
  std::vector<unsigned char> pixels;  // bottom row first, as OpenGL reads

  Rgba At(int x, int y) const {
    unsigned char const* p = &pixels[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // The brightest red, green and blue within [x1, x2) x [y1, y2).
  Rgba Brightest(int x1, int y1, int x2, int y2) const {
    Rgba best{0, 0, 0, 255};
    for (int y = std::max(y1, 0); y < std::min(y2, kHeight); ++y)
      for (int x = std::max(x1, 0); x < std::min(x2, kWidth); ++x) {
        Rgba p = At(x, y);
        best = {std::max(best.r, p.r), std::max(best.g, p.g), std::max(best.b, p.b), 255};
      }
    return best;
  }
  bool IsBlack(int x1, int y1, int x2, int y2) const {
    Rgba b = Brightest(x1, y1, x2, y2);
    return b.r == 0 && b.g == 0 && b.b == 0;
  }
};

class DrawingTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = Picture::kWidth;
  static constexpr int kHeight = Picture::kHeight;

  void SetUp() override {
    ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    window_ = SDL_CreateWindow("test", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(nullptr, window_) << SDL_GetError();
    context_ = SDL_GL_CreateContext(window_);
    ASSERT_NE(nullptr, context_) << SDL_GetError();
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glGenRenderbuffers(1, &depth_stencil_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_stencil_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_stencil_);
    ASSERT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_FRAMEBUFFER));
    Clear();
  }

  void TearDown() override {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  // Starts a frame as the window does: the state first, then the clear.
  void Clear() {
    PrepareFrameState(kWidth, kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }

  // What the target shows now.
  Picture Read() const {
    Picture picture;
    picture.pixels.resize(static_cast<size_t>(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, picture.pixels.data());
    return picture;
  }

  // Lays a root frame out over the whole target, prepares the state and draws it.
  void Draw(VornFrame* root) {
    root->EnsureSize();
    root->SetPosition(0, 0, 0, 0, kWidth, kHeight);
    Clear();
    root->Render();
  }

  // The system's DejaVu Sans, the font set-up copies for the game.
  static Font* LoadTestFont() {
    static Font* font = Font::Load(InputStream("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    return font;
  }

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  GLuint framebuffer_ = 0, colour_ = 0, depth_stencil_ = 0;
};
