// Key events to UI_Key and the per-frame key and mouse queries.
#include "zemble/core_input.h"

#include <utility>

#include "zemble/core_lua.h"
#include "zemble/debug.h"

namespace {

// The framework's right Control and keypad Enter: keys of their own that answer to the
// names of left Control and Return.
constexpr short kRightControl = 158, kKeypadEnter = 488;

constexpr short kNoKey = -2;

// A query name, its key, and a second physical key the name also answers for (none when
// kNoKey).
struct QueryName {
  char const* name;
  short index;
  short twin = kNoKey;
};

// Names that the per-frame queries know; any other name asks for the key of its first byte.
constexpr QueryName kQueryNames[] = {
    {"arrow_left", 167},   {"arrow_right", 166},      {"arrow_up", 168},        {"arrow_down", 169},
    {"enter", 13, kKeypadEnter}, {"mouse_left", 306}, {"mouse_right", 307},     {"mouse_middle", 308},
    {"mouse_wheel_up", 304}, {"mouse_wheel_down", 305}, {"shift", 155},         {"shift_left", 155},
    {"shift_right", 156},  {"ctrl", 157, kRightControl}, {"printscreen", 153},  {"escape", 27},
};

// A row of key-event names: keys first..last. A row without a name is a range of
// keyboard keys, each named by its own character.
struct EventName {
  short first, last;
  char const* name;
};

constexpr EventName kEventNames[] = {
    {306, 306, "mouse_left"},     {307, 307, "mouse_right"},     {308, 308, "mouse_middle"},
    {304, 304, "mouse_wheel_up"}, {305, 305, "mouse_wheel_down"}, {167, 167, "arrow_left"},
    {166, 166, "arrow_right"},    {168, 168, "arrow_up"},         {169, 169, "arrow_down"},
    {'a', 'z', nullptr},          {'0', '9', nullptr},            {'`', '`', nullptr},
    {130, 130, "f2"},             {190, 190, "delete"},           {153, 153, "printscreen"},
    {13, 13, "enter"},            {kKeypadEnter, kKeypadEnter, "enter"}, {27, 27, "escape"},
};

char const* const kEventKinds[] = {"nothing", "release", "press", "press_repeat", "press_double"};

bool matches(EventName const& row, VornKey key) {
  if (key.index < row.first || key.index > row.last) return false;
  return row.name ? key.device == -1 : key.IsKeyboardKey();
}

void pushOptionalString(std::string const& text) {
  if (text.empty())
    lua_pushnil(L);
  else
    lua_pushlstring(L, text.data(), text.size());
}

// The keys a query name answers for: its own and its twin (the no-key value when none).
std::pair<VornKey, VornKey> queryKeys(std::string const& id) {
  CHECK(id.size() > 0);
  for (QueryName const& row : kQueryNames)
    if (id == row.name) return {VornKey(row.index, -1), VornKey(row.twin, -1)};
  return {VornKey(static_cast<signed char>(id[0]), -1), VornKey()};
}

// Whether either key of a name has a flag of its state set.
bool eitherKeyHas(std::string const& name, bool KeyState::*flag) {
  std::pair<VornKey, VornKey> keys = queryKeys(name);
  for (VornKey key : {keys.first, keys.second}) {
    KeyState const* state = input()->GetKeyState(key);
    if (state && state->*flag) return true;
  }
  return false;
}

}  // namespace

VornKey adapt(std::string const& id) { return queryKeys(id).first; }

bool isKeyDownThisFrame(VornKey key) {
  KeyState const* state = input()->GetKeyState(key);
  return state && state->is_down_this_frame;
}

bool IsKeyDownFrameAdapter(std::string const& name) { return eitherKeyHas(name, &KeyState::is_down_this_frame); }

bool WasKeyPressedAdapter(std::string const& name) { return eitherKeyHas(name, &KeyState::was_pressed_this_frame); }

int gmx() { return input()->GetMouseX(); }
int gmy() { return input()->GetMouseY(); }
void sms(bool show) { input()->ShowMouseCursor(show); }

std::string keyEventName(VornKey key) {
  std::string name;
  for (EventName const& row : kEventNames)
    if (matches(row, key)) name = row.name ? row.name : std::string(1, static_cast<char>(key.index));
  return name;
}

char const* keyEventKind(int kind) {
  bool known = kind >= 0 && kind < static_cast<int>(sizeof kEventKinds / sizeof kEventKinds[0]);
  return known ? kEventKinds[kind] : "";
}

void KeyList::OnKeyEvent(KeyEvent const& event) {
  VornKey key = event.GetKeys().empty() ? VornKey() : event.GetKeys().front();
  std::string name = keyEventName(key);
  std::string character;
  if (char c = static_cast<char>(input()->GetAsciiValue(key) & 0xff)) character.assign(1, c);
  if (name.empty() && character.empty()) return;

  pushWrapped("UI_Key");
  pushOptionalString(name);
  pushOptionalString(character);
  lua_pushstring(L, keyEventKind(event.GetType()));
  if (callWrapped(3, 0) != 0) {
    logScriptFailure(false);
    CHECK(0);
  }
}
