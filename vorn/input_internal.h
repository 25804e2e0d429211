// Hooks between the input module and the system's event loop; not for the engine.
#pragma once

#include <SDL.h>

namespace vorn_detail {
void beginInputFrame();
void handleInputEvent(SDL_Event const& event);
void deliverKeyEvents();
// The framework key for an SDL keycode, for tests of the mapping.
short keyIndexFromKeycode(SDL_Keycode code);
}  // namespace vorn_detail
