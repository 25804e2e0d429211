// Keyboard and mouse: keys, key events, listeners and the per-frame key states.
#pragma once

#include <vector>

// A key in the framework's numbering: 13 enter, 27 escape, 48-57 digits, 96 backquote,
// 97-122 letters, 129-140 F1-F12, 153 print screen, 155/156 left/right shift,
// 157/158 left/right control, 166-169 right/left/up/down arrows, 190 delete, 304/305
// wheel up/down, 306-310 left/right/middle/fourth/fifth mouse button. Every other key
// whose SDL keycode is a character keeps that code (1-126); the rest are 400 + their
// scancode (keypad Enter is 488). Device -1 is the keyboard and mouse.
struct VornKey {
  short index;
  short device;

  VornKey() : index(-2), device(-1) {}  // the no-key value
  VornKey(short index_, short device_) : index(index_), device(device_) {}

  bool IsKeyboardKey() const { return device == -1 && index >= 0 && (index < 304 || index > 310); }
  bool operator==(VornKey const& other) const { return index == other.index && device == other.device; }
};

enum { KEY_NOTHING = 0, KEY_RELEASE = 1, KEY_PRESS = 2, KEY_PRESS_REPEAT = 3, KEY_PRESS_DOUBLE = 4 };

class KeyEvent {
 public:
  KeyEvent(std::vector<VornKey> keys, int kind) : keys_(std::move(keys)), kind_(kind) {}
  std::vector<VornKey> const& GetKeys() const { return keys_; }
  int GetType() const { return kind_; }

 private:
  std::vector<VornKey> keys_;
  int kind_;
};

// Receives every key event from construction to destruction. OnKeyEvent is called only
// inside System::Think, after the frame's events have updated the key states.
class KeyListener {
 public:
  KeyListener();
  virtual ~KeyListener();
  virtual void OnKeyEvent(KeyEvent const& event) = 0;
  void BeginKeyListening();
  void StopKeyListening();

 private:
  bool listening_ = false;
};

// A key's state for the current frame; System::Think sets it once per frame.
struct KeyState {
  bool is_down_this_frame;      // down after the frame's events, or pressed during them
  bool was_pressed_this_frame;  // went down during this frame
  bool was_released_this_frame; // went up during this frame
};

class Input {
 public:
  // The key's state in the current frame, or null for a key the framework does not know.
  KeyState const* GetKeyState(VornKey key) const;
  // The character the key types with the current shift, caps-lock and num-lock state,
  // or 0. While a key event is delivered, "current" is the state at that event.
  int GetAsciiValue(VornKey key) const;
  // The pointer's position in window pixels from the top left corner.
  int GetMouseX() const;
  int GetMouseY() const;
  void ShowMouseCursor(bool show);
};

Input* input();
