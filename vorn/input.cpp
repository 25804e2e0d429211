// Key states, key events and listeners over SDL's keyboard and mouse events.
#include "vorn/input.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "vorn/input_internal.h"

namespace {

constexpr int kKeyCount = 1024;
constexpr short kWheelUp = 304, kWheelDown = 305, kMouseLeft = 306, kMouseRight = 307, kMouseMiddle = 308;

std::array<KeyState, kKeyCount> states{};
std::vector<KeyEvent> pending;
std::vector<KeyListener*> listeners;
int mouse_x = 0, mouse_y = 0;

struct KeyMapping {
  SDL_Keycode code;
  short index;
};

// Keys whose framework index differs from their SDL keycode.
constexpr KeyMapping kSpecialKeys[] = {
    {SDLK_F1, 129},       {SDLK_F2, 130},        {SDLK_F3, 131},      {SDLK_F4, 132},
    {SDLK_F5, 133},       {SDLK_F6, 134},        {SDLK_F7, 135},      {SDLK_F8, 136},
    {SDLK_F9, 137},       {SDLK_F10, 138},       {SDLK_F11, 139},     {SDLK_F12, 140},
    {SDLK_PRINTSCREEN, 153}, {SDLK_LSHIFT, 155}, {SDLK_RSHIFT, 156},  {SDLK_LCTRL, 157},
    {SDLK_RCTRL, 157},    {SDLK_RIGHT, 166},     {SDLK_LEFT, 167},    {SDLK_UP, 168},
    {SDLK_DOWN, 169},     {SDLK_DELETE, 190},    {SDLK_KP_ENTER, 13},
};

// Indices that only the keys above may use; an ASCII key landing on one moves up.
bool isReservedIndex(int index) {
  return (index >= 129 && index <= 140) || index == 153 || (index >= 155 && index <= 157) ||
         (index >= 166 && index <= 169) || index == 190 || (index >= kWheelUp && index <= kMouseMiddle);
}

void setDown(short index, bool down) {
  if (index < 0 || index >= kKeyCount) return;
  KeyState& s = states[index];
  if (down) {
    s.was_pressed_this_frame = true;
    s.is_down_this_frame = true;
  } else {
    s.was_released_this_frame = true;
  }
}

// Held keys, so that a key released during the frame still reads down for this frame.
std::array<bool, kKeyCount> held{};

void press(short index, int kind) {
  if (index < 0 || index >= kKeyCount) return;
  if (kind != KEY_PRESS_REPEAT) setDown(index, true);
  held[index] = true;
  pending.emplace_back(std::vector<VornKey>{VornKey(index, -1)}, kind);
}

void release(short index) {
  if (index < 0 || index >= kKeyCount) return;
  setDown(index, false);
  held[index] = false;
  pending.emplace_back(std::vector<VornKey>{VornKey(index, -1)}, KEY_RELEASE);
}

short mouseButtonIndex(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return kMouseLeft;
    case SDL_BUTTON_RIGHT: return kMouseRight;
    case SDL_BUTTON_MIDDLE: return kMouseMiddle;
    default: return -1;
  }
}

char shiftedAscii(char c) {
  static char const plain[] = "`1234567890-=[]\\;',./";
  static char const shifted[] = "~!@#$%^&*()_+{}|:\"<>?";
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  char const* p = std::strchr(plain, c);
  return p && *p ? shifted[p - plain] : c;
}

}  // namespace

namespace vorn_detail {

short keyIndexFromKeycode(SDL_Keycode code) {
  for (KeyMapping const& m : kSpecialKeys)
    if (m.code == code) return m.index;
  if (code >= 0 && code < 128) return static_cast<short>(code);
  // Every other SDL key is named by its scancode; scancodes stay below 512.
  int index = 400 + static_cast<int>(SDL_GetScancodeFromKey(code));
  return index < kKeyCount && !isReservedIndex(index) ? static_cast<short>(index) : -1;
}

void beginInputFrame() {
  for (int i = 0; i < kKeyCount; ++i) {
    states[i].was_pressed_this_frame = false;
    states[i].was_released_this_frame = false;
    states[i].is_down_this_frame = held[i];
  }
  // The wheel has no release: a turn counts for the frame it arrived in only.
  held[kWheelUp] = held[kWheelDown] = false;
}

void handleInputEvent(SDL_Event const& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      press(keyIndexFromKeycode(event.key.keysym.sym), event.key.repeat ? KEY_PRESS_REPEAT : KEY_PRESS);
      break;
    case SDL_KEYUP:
      release(keyIndexFromKeycode(event.key.keysym.sym));
      break;
    case SDL_MOUSEBUTTONDOWN:
      mouse_x = event.button.x;
      mouse_y = event.button.y;
      press(mouseButtonIndex(event.button.button), event.button.clicks == 2 ? KEY_PRESS_DOUBLE : KEY_PRESS);
      break;
    case SDL_MOUSEBUTTONUP:
      mouse_x = event.button.x;
      mouse_y = event.button.y;
      release(mouseButtonIndex(event.button.button));
      break;
    case SDL_MOUSEWHEEL:
      if (event.wheel.y != 0) {
        short index = event.wheel.y > 0 ? kWheelUp : kWheelDown;
        press(index, KEY_PRESS);
        held[index] = false;
      }
      break;
    case SDL_MOUSEMOTION:
      mouse_x = event.motion.x;
      mouse_y = event.motion.y;
      break;
    default:
      break;
  }
}

void deliverKeyEvents() {
  std::vector<KeyEvent> events;
  events.swap(pending);
  for (KeyEvent const& event : events) {
    // A listener may stop listening (or a new one start) while an event is delivered.
    std::vector<KeyListener*> current = listeners;
    for (KeyListener* listener : current)
      if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
        listener->OnKeyEvent(event);
  }
}

}  // namespace vorn_detail

KeyListener::KeyListener() { BeginKeyListening(); }
KeyListener::~KeyListener() { StopKeyListening(); }

void KeyListener::BeginKeyListening() {
  if (listening_) return;
  listening_ = true;
  listeners.push_back(this);
}

void KeyListener::StopKeyListening() {
  if (!listening_) return;
  listening_ = false;
  listeners.erase(std::remove(listeners.begin(), listeners.end(), this), listeners.end());
}

Input* input() {
  static Input instance;
  return &instance;
}

KeyState const* Input::GetKeyState(VornKey key) const {
  if (key.device != -1 || key.index < 0 || key.index >= kKeyCount) return nullptr;
  return &states[key.index];
}

int Input::GetAsciiValue(VornKey key) const {
  if (key.device != -1) return 0;
  int index = key.index;
  bool shift = held[155] || held[156];
  if (index == 8 || index == 9 || index == 13) return index;
  if (index < 32 || index > 126) return 0;
  char c = static_cast<char>(index);
  if (SDL_GetModState() & KMOD_CAPS) shift = shift != (std::isalpha(static_cast<unsigned char>(c)) != 0);
  return static_cast<unsigned char>(shift ? shiftedAscii(c) : c);
}

int Input::GetMouseX() const { return mouse_x; }
int Input::GetMouseY() const { return mouse_y; }

void Input::ShowMouseCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }
