// Hooks between the input module and the system's event loop; not for the engine.
#pragma once

#include <SDL.h>

namespace vorn_detail {
// Starts a frame: the pressed and released flags clear, held keys read down.
void beginInputFrame();
void handleInputEvent(SDL_Event const& event);
// Hands the frame's key events to the listeners, in the order they happened.
void deliverKeyEvents();
// The framework key index for an SDL key, or -1 for none; exposed for tests.
short keyIndexFromKeysym(SDL_Keycode code, SDL_Scancode scancode);
}  // namespace vorn_detail
