// Keyboard and mouse: keys, key events, listeners and the per-frame key states.
#pragma once

#include <vector>

// A key in the framework's numbering: 13 enter, 27 escape, 48-57 digits, 96 backquote,
// 97-122 letters, 129-140 F1-F12, 153 print screen, 155/156 left/right shift,
// 157 control, 166-169 right/left/up/down arrows, 190 delete, 304/305 wheel up/down,
// 306-308 left/right/middle mouse button. Other printable keys keep their ASCII code;
// every other key has an index of 400 and above. Device -1 is the keyboard and mouse.
struct VornKey {
  short index;
  short device;

  VornKey() : index(-2), device(-1) {}  // the no-key value
  VornKey(short index_, short device_) : index(index_), device(device_) {}

  bool IsKeyboardKey() const { return device == -1 && index >= 0 && (index < 304 || index > 308); }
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
// inside System::Think.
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

struct KeyState {
  bool is_down_this_frame;     // held at the end of the frame, or pressed during it
  bool was_pressed_this_frame; // went down during this frame
  bool was_released_this_frame;
};

class Input {
 public:
  // The key's state in the current frame, or null for a key the framework does not know.
  KeyState const* GetKeyState(VornKey key) const;
  // The character the key types with the current shift state, or 0.
  int GetAsciiValue(VornKey key) const;
  int GetMouseX() const;
  int GetMouseY() const;
  void ShowMouseCursor(bool show);
};

Input* input();
