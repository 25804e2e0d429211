// System singleton over SDL: event pump, drawing, clocks.
#include "vorn/system.h"

#include <SDL.h>

#include <chrono>

#include "vorn/ending_signals.h"
#include "vorn/input_internal.h"
#include "vorn/log.h"
#include "vorn/quit_signals.h"
#include "vorn/sound_internal.h"
#include "vorn/window_internal.h"

namespace {

std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();

void dispatch(SDL_Event const& event) {
  if (event.type == SDL_QUIT ||
      (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
    vorn_detail::closeWindowFromDesktop();
    return;
  }
  vorn_detail::handleInputEvent(event);
}

}  // namespace

System* system() {
  static System instance;
  return &instance;
}

void HoldQuitSignals() { vorn_detail::holdQuitSignals(); }

void System::Init() {
  epoch = std::chrono::steady_clock::now();
  // SDL would turn SIGINT and SIGTERM into a quit event that a loop stuck in a script
  // never reads; the framework's own handlers can still end such a process.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Video starts with the window (VornWindow::Create), so a missing display shows up as
  // a window that cannot be created rather than as a framework that cannot start.
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0)
    VORN_FATAL(std::string("SDL_Init failed: ") + SDL_GetError());
  vorn_detail::installQuitSignals();
  vorn_detail::installEndingSignals();
}

void System::Think() {
  vorn_detail::beginInputFrame();
  SDL_Event event;
  while (SDL_PollEvent(&event)) dispatch(event);
  // A quit signal closes the window as the desktop's close button does.
  if (vorn_detail::takeQuitSignal()) vorn_detail::closeWindowFromDesktop();
  vorn_detail::deliverKeyEvents();
  vorn_detail::drawWindow();
}

int System::GetTime() const {
  return static_cast<int>(GetTimeMicro() / 1000);
}

int64_t System::GetTimeMicro() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - epoch)
      .count();
}

void System::ShutDown() {
  vorn_detail::closeSoundDevice();
  vorn_detail::releaseWindow();
  SDL_Quit();
}
