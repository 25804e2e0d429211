// Key states, key events and listeners over SDL's keyboard and mouse events.
#include "vorn/input.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "vorn/input_internal.h"

namespace {

// Key indices run from 0 to 1023; states and held are indexed by them, and known() drops anything
// outside.
constexpr int kKeyCount = 1024;
constexpr int kScancodeBase = 400;  // 400 + SDL_NUM_SCANCODES stays below kKeyCount
// Wheel and mouse button indices lie in 304 to 310, the range VornKey::IsKeyboardKey excludes.
constexpr short kWheelUp = 304, kWheelDown = 305;
constexpr short kMouseLeft = 306, kMouseRight = 307, kMouseMiddle = 308, kMouseX1 = 309, kMouseX2 = 310;

// The modifier state that decides which character a key types.
struct Modifiers {
  bool shift = false;
  bool caps = false;
  bool num = false;
};

// Events are queued while SDL events are handled and delivered later, so each carries the
// modifiers from the moment it was queued.
struct PendingEvent {
  KeyEvent event;
  Modifiers modifiers;  // as they were when the event happened
};

// states holds the per-frame flags that GetKeyState returns; held records whether a key is down
// right now, and beginInputFrame uses it to start each frame's is_down_this_frame.
std::array<KeyState, kKeyCount> states{};
std::array<bool, kKeyCount> held{};
std::vector<PendingEvent> pending;
std::vector<KeyListener*> listeners;
Modifiers latest_modifiers;  // after the latest event handled
Modifiers ascii_modifiers;   // what GetAsciiValue reads
int mouse_x = 0, mouse_y = 0;

struct KeyMapping {
  SDL_Keycode code;
  short index;
};

// Keys whose framework index is not their SDL keycode nor derived from their scancode.
constexpr KeyMapping kNamedKeys[] = {
    {SDLK_F1, 129},           {SDLK_F2, 130},       {SDLK_F3, 131},     {SDLK_F4, 132},
    {SDLK_F5, 133},           {SDLK_F6, 134},       {SDLK_F7, 135},     {SDLK_F8, 136},
    {SDLK_F9, 137},           {SDLK_F10, 138},      {SDLK_F11, 139},    {SDLK_F12, 140},
    {SDLK_PRINTSCREEN, 153},  {SDLK_LSHIFT, 155},   {SDLK_RSHIFT, 156}, {SDLK_LCTRL, 157},
    {SDLK_RCTRL, 158},        {SDLK_RIGHT, 166},    {SDLK_LEFT, 167},   {SDLK_UP, 168},
    {SDLK_DOWN, 169},         {SDLK_DELETE, 190},
};

struct KeypadCharacter {
  SDL_Scancode scancode;
  char character;
  bool needs_num_lock;
};

// Keypad digits and the period type characters only while num lock is on; the operators and Enter
// always do.
constexpr KeypadCharacter kKeypadCharacters[] = {
    {SDL_SCANCODE_KP_DIVIDE, '/', false}, {SDL_SCANCODE_KP_MULTIPLY, '*', false},
    {SDL_SCANCODE_KP_MINUS, '-', false},  {SDL_SCANCODE_KP_PLUS, '+', false},
    {SDL_SCANCODE_KP_ENTER, '\r', false}, {SDL_SCANCODE_KP_PERIOD, '.', true},
    {SDL_SCANCODE_KP_0, '0', true},       {SDL_SCANCODE_KP_1, '1', true},
    {SDL_SCANCODE_KP_2, '2', true},       {SDL_SCANCODE_KP_3, '3', true},
    {SDL_SCANCODE_KP_4, '4', true},       {SDL_SCANCODE_KP_5, '5', true},
    {SDL_SCANCODE_KP_6, '6', true},       {SDL_SCANCODE_KP_7, '7', true},
    {SDL_SCANCODE_KP_8, '8', true},       {SDL_SCANCODE_KP_9, '9', true},
};

Modifiers modifiersOf(Uint16 mod) {
  Modifiers m;
  m.shift = (mod & KMOD_SHIFT) != 0;
  m.caps = (mod & KMOD_CAPS) != 0;
  m.num = (mod & KMOD_NUM) != 0;
  return m;
}

bool known(short index) { return index >= 0 && index < kKeyCount; }

// Each event holds one key on device -1. Mouse events carry whatever modifiers the latest keyboard
// event set, since only key events update latest_modifiers.
void queue(short index, int kind) { pending.push_back({KeyEvent({VornKey(index, -1)}, kind), latest_modifiers}); }

void press(short index, int kind) {
  if (!known(index)) return;
  KeyState& s = states[index];
  // A repeat leaves was_pressed_this_frame alone, so a held key reports pressed only in the frame
  // it first went down.
  if (kind != KEY_PRESS_REPEAT) s.was_pressed_this_frame = true;
  s.is_down_this_frame = true;
  held[index] = true;
  queue(index, kind);
}

void release(short index) {
  if (!known(index)) return;
  KeyState& s = states[index];
  s.was_released_this_frame = true;
  // A tap that went down and up within one frame still counts as down for it.
  s.is_down_this_frame = s.was_pressed_this_frame;
  held[index] = false;
  queue(index, KEY_RELEASE);
}

// Other buttons give -1, which press and release drop through known().
short mouseButtonIndex(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return kMouseLeft;
    case SDL_BUTTON_RIGHT: return kMouseRight;
    case SDL_BUTTON_MIDDLE: return kMouseMiddle;
    case SDL_BUTTON_X1: return kMouseX1;
    case SDL_BUTTON_X2: return kMouseX2;
    default: return -1;
  }
}

// The wheel has no release: a turn is down and pressed for the frame it arrived in only.
void turnWheel(Sint32 y, Uint32 direction) {
  // After the flip, a positive y selects wheel up; a scroll with no vertical part does nothing.
  if (direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
  if (y == 0) return;
  short index = y > 0 ? kWheelUp : kWheelDown;
  press(index, KEY_PRESS);
  // Not held, so the next beginInputFrame reads the wheel key as up again; no release event is
  // ever queued.
  held[index] = false;
}

// The character of a US keyboard's key with shift held.
char shiftedCharacter(char c) {
  // The two strings line up position by position, so '1' becomes '!' and ';' becomes ':'.
  static char const plain[] = "`1234567890-=[]\\;',./";
  static char const shifted[] = "~!@#$%^&*()_+{}|:\"<>?";
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  char const* p = std::strchr(plain, c);
  // strchr also finds the terminating null, and the *p test returns such a character unchanged.
  return p && *p ? shifted[p - plain] : c;
}

int keypadCharacter(int scancode, Modifiers m) {
  for (KeypadCharacter const& k : kKeypadCharacters)
    if (k.scancode == scancode) return !k.needs_num_lock || m.num ? k.character : 0;
  return 0;
}

int printableCharacter(char c, Modifiers m) {
  bool letter = c >= 'a' && c <= 'z';
  // Caps lock inverts shift for letters only: caps alone turns 'a' into 'A', caps with shift
  // leaves 'a', and caps has no effect on '1'.
  bool shifted = letter ? m.shift != m.caps : m.shift;
  return static_cast<unsigned char>(shifted ? shiftedCharacter(c) : c);
}

}  // namespace

namespace vorn_detail {

// The named table is checked first, then character codes 1 to 126, then the scancode range; keypad
// Enter has no entry or small code, so it falls through to 400 plus its scancode.
short keyIndexFromKeysym(SDL_Keycode code, SDL_Scancode scancode) {
  for (KeyMapping const& m : kNamedKeys)
    if (m.code == code) return m.index;
  if (code > 0 && code < 127) return static_cast<short>(code);
  if (scancode > SDL_SCANCODE_UNKNOWN && scancode < SDL_NUM_SCANCODES)
    return static_cast<short>(kScancodeBase + scancode);
  return -1;
}

// Must run before the frame's events are handled; it clears the per-frame flags that press and
// release then set.
void beginInputFrame() {
  for (int i = 0; i < kKeyCount; ++i) {
    states[i].was_pressed_this_frame = false;
    states[i].was_released_this_frame = false;
    states[i].is_down_this_frame = held[i];
  }
}

// Only updates states and the mouse position and queues events; listeners are called later, in
// deliverKeyEvents.
void handleInputEvent(SDL_Event const& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      latest_modifiers = modifiersOf(event.key.keysym.mod);
      press(keyIndexFromKeysym(event.key.keysym.sym, event.key.keysym.scancode),
            event.key.repeat ? KEY_PRESS_REPEAT : KEY_PRESS);
      break;
    case SDL_KEYUP:
      latest_modifiers = modifiersOf(event.key.keysym.mod);
      release(keyIndexFromKeysym(event.key.keysym.sym, event.key.keysym.scancode));
      break;
    case SDL_MOUSEBUTTONDOWN:
      mouse_x = event.button.x;
      mouse_y = event.button.y;
      // Exactly two clicks count as a double press; a third click counts as a plain press.
      press(mouseButtonIndex(event.button.button), event.button.clicks == 2 ? KEY_PRESS_DOUBLE : KEY_PRESS);
      break;
    case SDL_MOUSEBUTTONUP:
      mouse_x = event.button.x;
      mouse_y = event.button.y;
      release(mouseButtonIndex(event.button.button));
      break;
    case SDL_MOUSEWHEEL:
      turnWheel(event.wheel.y, event.wheel.direction);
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
  std::vector<PendingEvent> events;
  // After the swap, pending is empty, so events queued during delivery wait for the next call
  // instead of extending this loop.
  events.swap(pending);
  for (PendingEvent const& p : events) {
    ascii_modifiers = p.modifiers;
    // A listener may stop listening (or a new one start) while an event is delivered.
    std::vector<KeyListener*> current = listeners;
    for (KeyListener* listener : current)
      if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
        listener->OnKeyEvent(p.event);
  }
  // Outside delivery, GetAsciiValue reads the modifiers after the latest event handled.
  ascii_modifiers = latest_modifiers;
}

}  // namespace vorn_detail

// Listening starts at construction, and the destructor takes this object out of the list.
KeyListener::KeyListener() { BeginKeyListening(); }
KeyListener::~KeyListener() { StopKeyListening(); }

void KeyListener::BeginKeyListening() {
  // The flag keeps each listener in the list at most once, and makes repeated calls to either
  // method harmless.
  if (listening_) return;
  listening_ = true;
  listeners.push_back(this);
}

void KeyListener::StopKeyListening() {
  if (!listening_) return;
  listening_ = false;
  listeners.erase(std::remove(listeners.begin(), listeners.end(), this), listeners.end());
}

// A function-local static; Input keeps no members, since all input state lives at file level.
Input* input() {
  static Input instance;
  return &instance;
}

KeyState const* Input::GetKeyState(VornKey key) const {
  // Other devices and out-of-range indices give null; the pointer is into a static array, so it
  // stays valid.
  if (key.device != -1 || !known(key.index)) return nullptr;
  return &states[key.index];
}

int Input::GetAsciiValue(VornKey key) const {
  if (!key.IsKeyboardKey()) return 0;
  int index = key.index;
  // Backspace, tab and enter type their own codes.
  if (index == '\b' || index == '\t' || index == '\r') return index;
  if (index >= ' ' && index <= '~') return printableCharacter(static_cast<char>(index), ascii_modifiers);
  // Indices from 400 up are scancode keys, and only the keypad scancodes in the table type
  // anything.
  if (index >= kScancodeBase) return keypadCharacter(index - kScancodeBase, ascii_modifiers);
  return 0;
}

int Input::GetMouseX() const { return mouse_x; }
int Input::GetMouseY() const { return mouse_y; }

void Input::ShowMouseCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }
