// Key events to the script callback UI_Key, and the per-frame key and mouse queries.
#pragma once

#include "vorn/input.h"

class KeyList : public KeyListener {
 public:
  void OnKeyEvent(KeyEvent const& event) override;
};
