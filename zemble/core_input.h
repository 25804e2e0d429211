// Key events to the script callback UI_Key, and the per-frame key and mouse queries.
#pragma once

#include <string>

#include "vorn/input.h"

// The key that a script's key name asks for; an empty name fails the engine check.
VornKey adapt(std::string const& id);
// Whether the key is down, or went down, in the current frame (false for a key the
// framework does not know).
bool isKeyDownThisFrame(VornKey key);
bool IsKeyDownFrameAdapter(std::string const& name);
bool WasKeyPressedAdapter(std::string const& name);
int gmx();
int gmy();
void sms(bool show);

// The name a key event gives its key, or the empty string for a key without one.
std::string keyEventName(VornKey key);
// The script's word for an event kind, or the empty string for an unknown kind.
char const* keyEventKind(int kind);

// Hands every key event to the script function UI_Key as (name, character, kind).
class KeyList : public KeyListener {
 public:
  void OnKeyEvent(KeyEvent const& event) override;
};
