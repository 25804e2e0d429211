// Key events to UI_Key and the per-frame key and mouse queries.
#include "zemble/core_input.h"

#include "zemble/core_lua.h"
#include "zemble/debug.h"

namespace {

struct QueryName {
  char const* name;
  short index;
};

// Names that the per-frame queries know; any other name asks for the key of its first byte.
constexpr QueryName kQueryNames[] = {
    {"arrow_left", 167},   {"arrow_right", 166},      {"arrow_up", 168},        {"arrow_down", 169},
    {"enter", 13},         {"mouse_left", 306},       {"mouse_right", 307},     {"mouse_middle", 308},
    {"mouse_wheel_up", 304}, {"mouse_wheel_down", 305}, {"shift", 155},         {"shift_left", 155},
    {"shift_right", 156},  {"ctrl", 157},             {"printscreen", 153},     {"escape", 27},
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
    {13, 13, "enter"},            {27, 27, "escape"},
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

}  // namespace

VornKey adapt(std::string const& id) {
  CHECK(id.size() > 0);
  for (QueryName const& row : kQueryNames)
    if (id == row.name) return VornKey(row.index, -1);
  return VornKey(static_cast<signed char>(id[0]), -1);
}

bool isKeyDownThisFrame(VornKey key) {
  KeyState const* state = input()->GetKeyState(key);
  return state && state->is_down_this_frame;
}

bool IsKeyDownFrameAdapter(std::string const& name) { return isKeyDownThisFrame(adapt(name)); }

bool WasKeyPressedAdapter(std::string const& name) {
  KeyState const* state = input()->GetKeyState(adapt(name));
  return state && state->was_pressed_this_frame;
}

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
