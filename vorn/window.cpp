// The SDL window, its OpenGL compatibility context and the drawing of its frame tree.
#include "vorn/window.h"

#include <SDL.h>
#include <GL/gl.h>

#include <vector>

#include "vorn/frame.h"
#include "vorn/log.h"
#include "vorn/window_internal.h"

namespace {

SDL_Window* sdl_window = nullptr;
SDL_GLContext gl_context = nullptr;
std::string title = "vorn";
int width = 0, height = 0;

struct RootFrame {
  VornFrame* frame;
  float x, y, justify_x, justify_y;
  int depth;
};
std::vector<RootFrame> roots;

}  // namespace

VornWindow* window() {
  static VornWindow instance;
  return &instance;
}

void VornWindow::SetTitle(std::string const& text) {
  title = text;
  if (sdl_window) SDL_SetWindowTitle(sdl_window, title.c_str());
}

bool VornWindow::Create(int w, int h, bool fullscreen, VornWindowSettings const& settings) {
  if (sdl_window) return true;
  // A desktop window or nothing: without a display SDL would fall back to drawing
  // offscreen, which would leave the player with a game nobody can see.
  if (!SDL_getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    LOGF("Cannot open the display: %s\n", SDL_GetError());
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, settings.depth_bits > 24 ? 24 : settings.depth_bits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, settings.stencil_bits > 8 ? 8 : settings.stencil_bits);
  if (settings.multisample > 0) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, settings.multisample);
  }
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | (fullscreen ? SDL_WINDOW_FULLSCREEN : 0);
  sdl_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!sdl_window) {
    LOGF("Cannot create the window: %s\n", SDL_GetError());
    return false;
  }
  gl_context = SDL_GL_CreateContext(sdl_window);
  if (!gl_context) {
    LOGF("Cannot create the OpenGL context: %s\n", SDL_GetError());
    SDL_DestroyWindow(sdl_window);
    sdl_window = nullptr;
    return false;
  }
  SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);
  SDL_GL_GetDrawableSize(sdl_window, &width, &height);
  glClearColor(0, 0, 0, 1);
  return true;
}

void VornWindow::AddFrame(VornFrame* frame, float x, float y, float justify_x, float justify_y, int depth) {
  roots.push_back({frame, x, y, justify_x, justify_y, depth});
}

void VornWindow::Destroy() {
  if (!sdl_window) return;
  vorn_detail::forgetShownFrame();
  SDL_GL_DeleteContext(gl_context);
  SDL_DestroyWindow(sdl_window);
  gl_context = nullptr;
  sdl_window = nullptr;
}

bool VornWindow::IsOpen() const { return sdl_window != nullptr; }
int VornWindow::GetWidth() const { return width; }
int VornWindow::GetHeight() const { return height; }

void GetCurrentDrawableSize(int* width, int* height) {
  *width = *height = 0;
  if (SDL_Window* current = SDL_GL_GetCurrentWindow()) SDL_GL_GetDrawableSize(current, width, height);
}

namespace vorn_detail {

void closeWindowFromDesktop() { window()->Destroy(); }

void drawWindow() {
  if (!sdl_window) return;
  SDL_GL_GetDrawableSize(sdl_window, &width, &height);
  // Root frames fill the window; they lay their own children out inside it.
  for (RootFrame& root : roots) {
    root.frame->EnsureSize();
    root.frame->SetPosition(0, 0, 0, 0, width, height);
  }
  PrepareFrameState(width, height);
  glClearColor(0, 0, 0, 1);
  // Depth and stencil share one buffer: clearing depth alone makes software renderers
  // keep every pixel's stencil bits with a masked read-modify-write, clearing both is a
  // plain fill. Scripts that use the stencil buffer get it cleared each frame.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  for (RootFrame& root : roots) {
    if (!root.frame->IsVisible()) continue;
    PrepareFrameState(width, height);
    root.frame->Render();
    // The script's drawing may end the window (TriggerExit never does, but a fatal
    // error path might); stop drawing if it did.
    if (!sdl_window) return;
  }
  keepShownFrame(width, height);
  SDL_GL_SwapWindow(sdl_window);
}

void releaseWindow() {
  // The root frames stay allocated: the engine keeps pointers into the tree it built
  // (its root tableau) for the rest of the process.
  window()->Destroy();
}

}  // namespace vorn_detail
