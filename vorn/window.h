// The framework's one window and its OpenGL compatibility context.
#pragma once

#include <string>

class VornFrame;

struct VornWindowSettings {
  int multisample;      // 0: no multisampling
  bool vsync;           // false: swap without waiting for the display
  int depth_bits;       // bits of the depth buffer, as far as the driver offers them
  int stencil_bits;     // bits of the stencil buffer, as far as the driver offers them
  float aspect;         // width / height the game was laid out for
  float inverse_aspect; // height / width
};

class VornWindow {
 public:
  void SetTitle(std::string const& title);
  // Opens the window with an OpenGL 2.x compatibility context. `fullscreen` asks for
  // the whole screen. Returns true when both exist.
  bool Create(int width, int height, bool fullscreen, VornWindowSettings const& settings);
  // The window draws `frame` and owns it from now on. A root frame fills the window;
  // the placement values are kept for frames that care where they were put.
  void AddFrame(VornFrame* frame, float x, float y, float justify_x, float justify_y, int depth = 0);
  // Closes the window; IsOpen is false afterwards.
  void Destroy();
  bool IsOpen() const;
  int GetWidth() const;
  int GetHeight() const;

  // Redraws the frame tree on every Think even when nothing changed; turning it on
  // drops a pending single redraw, which it makes redundant.
  void EnableContinuousRedraw() {
    if (!continuous_redraw_) {
      continuous_redraw_ = true;
      redraw_pending_ = false;
    }
  }

 private:
  bool continuous_redraw_ = false;
  bool redraw_pending_ = true;
};

VornWindow* window();

// The size in pixels of the window whose OpenGL context is current, which is what its
// framebuffer holds; 0 x 0 when no context is current.
void GetCurrentDrawableSize(int* width, int* height);
