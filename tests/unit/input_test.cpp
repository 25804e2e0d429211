// The framework's key numbering, its once-per-frame key states and the typed characters.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "vorn/input.h"
#include "vorn/input_internal.h"

namespace {

using vorn_detail::beginInputFrame;
using vorn_detail::deliverKeyEvents;
using vorn_detail::handleInputEvent;
using vorn_detail::keyIndexFromKeysym;

// The keys whose index the engine relies on.
std::map<SDL_Keycode, short> const kListedKeys = {
    {SDLK_RETURN, 13}, {SDLK_ESCAPE, 27},      {SDLK_0, 48},       {SDLK_9, 57},      {SDLK_BACKQUOTE, 96},
    {SDLK_a, 97},      {SDLK_z, 122},          {SDLK_F1, 129},     {SDLK_F2, 130},    {SDLK_F12, 140},
    {SDLK_PRINTSCREEN, 153}, {SDLK_LSHIFT, 155}, {SDLK_RSHIFT, 156}, {SDLK_LCTRL, 157}, {SDLK_RCTRL, 158},
    {SDLK_RIGHT, 166}, {SDLK_LEFT, 167},       {SDLK_UP, 168},     {SDLK_DOWN, 169},  {SDLK_DELETE, 190},
};

// Indices reserved for the listed keys, including the digits, letters and F1 to F12 between the
// listed ends, and 304 to 308, among them the indices the tests below use for wheel turns (304,
// 305) and the left and right buttons (306, 307).
bool isListedIndex(short i) {
  return i == 13 || i == 27 || (i >= 48 && i <= 57) || (i >= 96 && i <= 122) || (i >= 129 && i <= 140) ||
         i == 153 || (i >= 155 && i <= 158) || (i >= 166 && i <= 169) || i == 190 || (i >= 304 && i <= 308);
}

// A keycode is listed if it is in the map or inside the digit, letter or F1 to F12 runs, whose
// middle keys the map covers only through their ends.
bool isListedKeycode(SDL_Keycode code) {
  return kListedKeys.count(code) || (code >= SDLK_0 && code <= SDLK_9) || (code >= SDLK_a && code <= SDLK_z) ||
         (code >= SDLK_F1 && code <= SDLK_F12);
}

// The scancode behind a keycode that SDL derives from one; character keys need none
// (SDL's own lookup needs its video subsystem running).
SDL_Scancode scancodeOf(SDL_Keycode code) {
  // Keycodes with SDLK_SCANCODE_MASK set are a scancode with that bit added, so clearing it
  // recovers the scancode; character keycodes such as 'a' give unknown.
  return code & SDLK_SCANCODE_MASK ? static_cast<SDL_Scancode>(code & ~SDLK_SCANCODE_MASK) : SDL_SCANCODE_UNKNOWN;
}

// Every key SDL can report: the character keycodes and one keycode per scancode.
std::vector<std::pair<SDL_Keycode, SDL_Scancode>> everyKey() {
  std::vector<std::pair<SDL_Keycode, SDL_Scancode>> keys;
  // Keycodes 1 to 127 are the character keys, reported here with no scancode; every scancode from
  // 1 up then adds its own masked keycode.
  for (SDL_Keycode c = 1; c <= 127; ++c) keys.push_back({c, SDL_SCANCODE_UNKNOWN});
  for (int s = 1; s < SDL_NUM_SCANCODES; ++s)
    keys.push_back({SDL_SCANCODE_TO_KEYCODE(s), static_cast<SDL_Scancode>(s)});
  return keys;
}

TEST(KeyNumbering, ListedKeysGetTheirIndicesAndEveryOtherKeyOneOfItsOwn) {
  for (auto const& [code, index] : kListedKeys) EXPECT_EQ(index, keyIndexFromKeysym(code, SDL_SCANCODE_UNKNOWN)) << code;
  std::map<short, SDL_Keycode> owner;
  for (auto const& [code, scancode] : everyKey()) {
    short index = keyIndexFromKeysym(code, scancode);
    ASSERT_GE(index, 0) << "keycode " << code;
    ASSERT_LT(index, 1024) << "keycode " << code;
    // owner keeps the first keycode to take each index; emplace returns false when a later keycode
    // lands on one already taken.
    auto [it, fresh] = owner.emplace(index, code);
    EXPECT_TRUE(fresh) << "keycodes " << it->second << " and " << code << " share index " << index;
    if (!isListedKeycode(code)) {
      EXPECT_FALSE(isListedIndex(index)) << "keycode " << code << " took " << index;
    }
  }
  // Keys that might look like listed ones keep indices of their own; keypad Enter's is
  // derived from its scancode.
  for (SDL_Keycode code : {SDLK_KP_ENTER, SDLK_KP_0, SDLK_KP_9, SDLK_F13})
    EXPECT_FALSE(isListedIndex(keyIndexFromKeysym(code, scancodeOf(code)))) << code;
  // With its real scancode, keypad Enter gets exactly this index, not Return's 13.
  EXPECT_EQ(488, keyIndexFromKeysym(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER));
}

TEST(KeyNumbering, MouseKeysAreNotKeyboardKeys) {
  // Indices 304 to 310 are not keyboard keys and 400 is; a second argument of 0 instead of -1, or
  // a default key, is not a keyboard key either.
  for (short i : {304, 305, 306, 307, 308, 309, 310}) EXPECT_FALSE(VornKey(i, -1).IsKeyboardKey()) << i;
  for (short i : {13, 97, 129, 190, 400}) EXPECT_TRUE(VornKey(i, -1).IsKeyboardKey()) << i;
  EXPECT_FALSE(VornKey(97, 0).IsKeyboardKey());
  EXPECT_FALSE(VornKey().IsKeyboardKey());
}

SDL_Event keyEvent(Uint32 type, SDL_Keycode code, Uint16 mod = KMOD_NONE, bool repeat = false) {
  // Value-initialised, so the fields not set below are zero.
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = code;
  // Keys such as F12 carry the scancode SDL would pair with them; character keys get unknown.
  e.key.keysym.scancode = scancodeOf(code);
  e.key.keysym.mod = mod;
  e.key.repeat = repeat;
  return e;
}

SDL_Event mouseEvent(Uint32 type, Uint8 button, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event wheelEvent(int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = y;
  // Normal direction keeps the sign of y: positive turns show up on 304, negative ones on 305.
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  return e;
}

// Runs one frame's event handling as System::Think does.
void frame(std::vector<SDL_Event> const& events) {
  // Starting the frame clears the last frame's pressed and released flags; after the frame's
  // events are handled, deliverKeyEvents passes them to listeners.
  beginInputFrame();
  for (SDL_Event const& e : events) handleInputEvent(e);
  deliverKeyEvents();
}

std::string stateOf(short index) {
  KeyState const* s = input()->GetKeyState(VornKey(index, -1));
  if (!s) return "null";
  return std::string(s->is_down_this_frame ? "down" : "up") + (s->was_pressed_this_frame ? " pressed" : "") +
         (s->was_released_this_frame ? " released" : "");
}

TEST(KeyStates, FollowThePressAcrossFrames) {
  // An empty frame first clears flags left by earlier tests on the shared input state.
  frame({});
  frame({keyEvent(SDL_KEYDOWN, SDLK_a)});
  EXPECT_EQ("down pressed", stateOf(97));
  frame({keyEvent(SDL_KEYDOWN, SDLK_a, KMOD_NONE, true)});  // auto-repeat is no new press
  EXPECT_EQ("down", stateOf(97));
  frame({});
  EXPECT_EQ("down", stateOf(97));
  frame({keyEvent(SDL_KEYUP, SDLK_a)});
  EXPECT_EQ("up released", stateOf(97));
  frame({});
  EXPECT_EQ("up", stateOf(97));
}

TEST(KeyStates, ATapWithinOneFrameCountsAsDownForThatFrameOnly) {
  frame({keyEvent(SDL_KEYDOWN, SDLK_F12), keyEvent(SDL_KEYUP, SDLK_F12)});
  // Press and release in one frame: both flags are set and the key counts as down for this frame;
  // the next frame finds it up.
  EXPECT_EQ("down pressed released", stateOf(140));
  frame({});
  EXPECT_EQ("up", stateOf(140));
}

TEST(KeyStates, WheelTurnsAndMouseButtonsAreKeysOfTheirOwn) {
  frame({wheelEvent(1), mouseEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 20)});
  EXPECT_EQ("down pressed", stateOf(304));
  EXPECT_EQ("up", stateOf(305));
  EXPECT_EQ("down pressed", stateOf(307));
  EXPECT_EQ(10, input()->GetMouseX());
  EXPECT_EQ(20, input()->GetMouseY());
  frame({wheelEvent(-2)});
  // A wheel turn lasts one frame, while the right button stays down with no release event.
  EXPECT_EQ("up", stateOf(304));
  EXPECT_EQ("down pressed", stateOf(305));
  EXPECT_EQ("down", stateOf(307));
  frame({});
  EXPECT_EQ("up", stateOf(305));
}

TEST(KeyStates, UnknownKeysHaveNoState) {
  EXPECT_EQ(nullptr, input()->GetKeyState(VornKey()));
  EXPECT_EQ(nullptr, input()->GetKeyState(VornKey(97, 0)));
  // 5000 lies past the 0 to 1023 range that every real key index falls in.
  EXPECT_EQ(nullptr, input()->GetKeyState(VornKey(5000, -1)));
}

// Logs each event as index, type and character, with - where GetAsciiValue gives 0.
struct Recorder : KeyListener {
  std::vector<std::string> seen;
  void OnKeyEvent(KeyEvent const& e) override {
    VornKey key = e.GetKeys().at(0);
    int c = input()->GetAsciiValue(key);
    seen.push_back(std::to_string(key.index) + ":" + std::to_string(e.GetType()) + ":" +
                   (c ? std::string(1, static_cast<char>(c)) : "-"));
  }
};

TEST(KeyEvents, EachEventTypesWithTheShiftStateOfItsOwnMoment) {
  Recorder recorder;
  frame({keyEvent(SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT), keyEvent(SDL_KEYDOWN, SDLK_a, KMOD_LSHIFT),
         keyEvent(SDL_KEYUP, SDLK_a, KMOD_LSHIFT), keyEvent(SDL_KEYUP, SDLK_LSHIFT),
         keyEvent(SDL_KEYDOWN, SDLK_COMMA), mouseEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 2)});
  // Types 2 and 1 come with press and release; a is A both down and up because shift was held at
  // each of those moments, and comma after shift's release gives , not <.
  EXPECT_EQ((std::vector<std::string>{"155:2:-", "97:2:A", "97:1:A", "155:1:-", "44:2:,", "306:2:-"}),
            recorder.seen);
  // After the frame's events, queries see the state at the end of the frame.
  EXPECT_EQ('a', input()->GetAsciiValue(VornKey(97, -1)));
}

TEST(KeyEvents, StoppedListenersHearNothing) {
  Recorder recorder;
  // Stopped before the press and started again before the release, so only the release is logged.
  recorder.StopKeyListening();
  frame({keyEvent(SDL_KEYDOWN, SDLK_b)});
  EXPECT_TRUE(recorder.seen.empty());
  recorder.BeginKeyListening();
  frame({keyEvent(SDL_KEYUP, SDLK_b)});
  EXPECT_EQ(1u, recorder.seen.size());
}

TEST(AsciiValue, FollowsShiftCapsLockAndNumLock) {
  struct Case {
    SDL_Keycode code;
    Uint16 mod;
    int expected;
  } const cases[] = {
      {SDLK_a, KMOD_NONE, 'a'},      {SDLK_a, KMOD_RSHIFT, 'A'},     {SDLK_a, KMOD_CAPS, 'A'},
      {SDLK_a, KMOD_CAPS | KMOD_LSHIFT, 'a'}, {SDLK_1, KMOD_CAPS, '1'}, {SDLK_1, KMOD_LSHIFT, '!'},
      {SDLK_COMMA, KMOD_LSHIFT, '<'}, {SDLK_BACKQUOTE, KMOD_LSHIFT, '~'}, {SDLK_SPACE, KMOD_NONE, ' '},
      {SDLK_RETURN, KMOD_NONE, '\r'}, {SDLK_ESCAPE, KMOD_NONE, 0},   {SDLK_F1, KMOD_NONE, 0},
      {SDLK_DELETE, KMOD_NONE, 0},    {SDLK_LEFT, KMOD_NONE, 0},     {SDLK_KP_7, KMOD_NONE, 0},
      {SDLK_KP_7, KMOD_NUM, '7'},     {SDLK_KP_PLUS, KMOD_NONE, '+'},
  };
  // Shift flips caps lock for letters, but caps lock leaves digits alone; keypad 7 types only with
  // num lock, keypad plus always. Each key is released in the next frame so none stays down into
  // the next case.
  for (Case const& c : cases) {
    frame({keyEvent(SDL_KEYDOWN, c.code, c.mod)});
    short index = keyIndexFromKeysym(c.code, scancodeOf(c.code));
    EXPECT_EQ(c.expected, input()->GetAsciiValue(VornKey(index, -1))) << "keycode " << c.code << " mod " << c.mod;
    frame({keyEvent(SDL_KEYUP, c.code)});
  }
  // Mouse buttons and the default key have no character.
  EXPECT_EQ(0, input()->GetAsciiValue(VornKey(306, -1)));
  EXPECT_EQ(0, input()->GetAsciiValue(VornKey()));
}

}  // namespace
