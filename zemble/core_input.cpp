// Key events to UI_Key and the per-frame queries.
#include "zemble/core_input.h"

void KeyList::OnKeyEvent(KeyEvent const& event) {}
