// The engine's key names: the query table, the event-name table and the UI_Key call.
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "zemble/core_input.h"
#include "zemble/core_lua.h"

namespace {

TEST(KeyQueryNames, ResolveByTableThenByFirstByte) {
  struct Case {
    char const* name;
    short index;
  } const cases[] = {
      {"arrow_left", 167}, {"arrow_right", 166}, {"arrow_up", 168}, {"arrow_down", 169}, {"enter", 13},
      {"mouse_left", 306}, {"mouse_right", 307}, {"mouse_middle", 308}, {"mouse_wheel_up", 304},
      {"mouse_wheel_down", 305}, {"shift", 155}, {"shift_left", 155}, {"shift_right", 156}, {"ctrl", 157},
      {"printscreen", 153}, {"escape", 27},
      // Any other name asks for the key of its first byte, read as a signed byte.
      {"a", 97}, {"apple", 97}, {"abc", 97}, {"A", 65}, {"f2", 102}, {"delete", 100}, {"Escape", 69},
      {"arrow_left ", 97}, {"\xe9t\xe9", -23},
  };
  for (Case const& c : cases) {
    VornKey key = adapt(c.name);
    EXPECT_EQ(c.index, key.index) << c.name;
    EXPECT_EQ(-1, key.device) << c.name;
  }
}

TEST(KeyEventNames, NameKeysByTheTable) {
  struct Case {
    VornKey key;
    char const* name;
  } const cases[] = {
      {{306, -1}, "mouse_left"}, {{307, -1}, "mouse_right"}, {{308, -1}, "mouse_middle"},
      {{304, -1}, "mouse_wheel_up"}, {{305, -1}, "mouse_wheel_down"}, {{167, -1}, "arrow_left"},
      {{166, -1}, "arrow_right"}, {{168, -1}, "arrow_up"}, {{169, -1}, "arrow_down"}, {{97, -1}, "a"},
      {{122, -1}, "z"}, {{48, -1}, "0"}, {{57, -1}, "9"}, {{96, -1}, "`"}, {{130, -1}, "f2"},
      {{190, -1}, "delete"}, {{153, -1}, "printscreen"}, {{13, -1}, "enter"}, {{27, -1}, "escape"},
      {{488, -1}, "enter"},  // keypad Enter
      // Keys without a name: the other function keys, the modifiers, punctuation,
      // upper-case indices, the no-key value, and every key of another device.
      {{129, -1}, ""}, {{140, -1}, ""}, {{155, -1}, ""}, {{157, -1}, ""}, {{158, -1}, ""}, {{44, -1}, ""},
      {{65, -1}, ""}, {{32, -1}, ""}, {{400, -1}, ""}, {VornKey(), ""}, {{97, 0}, ""}, {{306, 2}, ""}, {{13, 1}, ""},
  };
  for (Case const& c : cases)
    EXPECT_EQ(c.name, keyEventName(c.key)) << c.key.index << "/" << c.key.device;
}

TEST(KeyEventNames, KindsAreWordsAndUnknownKindsEmpty) {
  EXPECT_STREQ("nothing", keyEventKind(0));
  EXPECT_STREQ("release", keyEventKind(1));
  EXPECT_STREQ("press", keyEventKind(2));
  EXPECT_STREQ("press_repeat", keyEventKind(3));
  EXPECT_STREQ("press_double", keyEventKind(4));
  EXPECT_STREQ("", keyEventKind(5));
  EXPECT_STREQ("", keyEventKind(-1));
}

// A Lua state whose UI_Key records its arguments in the global `calls`.
class KeyListCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    L = luaL_newstate();
    luaL_openlibs(L);
    ASSERT_EQ(0, luaL_dostring(L, R"(
      calls = {}
      function generic_wrap(f, ...) return f(...) end
      function UI_Key(name, char, kind)
        calls[#calls + 1] = tostring(name) .. "|" .. tostring(char) .. "|" .. tostring(kind)
      end
    )"));
  }
  void TearDown() override {
    lua_close(L);
    L = nullptr;
  }
  std::string calls() {
    luaL_dostring(L, "return table.concat(calls, ';')");
    std::string result = lua_tostring(L, -1);
    lua_pop(L, 1);
    return result;
  }
  KeyList keys;
};

TEST_F(KeyListCalls, PassesNameCharacterAndKindWithNilForWhatIsMissing) {
  keys.OnKeyEvent(KeyEvent({VornKey(97, -1)}, 2));
  keys.OnKeyEvent(KeyEvent({VornKey(44, -1)}, 1));
  keys.OnKeyEvent(KeyEvent({VornKey(167, -1)}, 3));
  keys.OnKeyEvent(KeyEvent({VornKey(129, -1)}, 2));  // F1: no name, no character: no call
  keys.OnKeyEvent(KeyEvent({VornKey(306, -1), VornKey(97, -1)}, 4));  // only the first key counts
  keys.OnKeyEvent(KeyEvent({VornKey(13, -1)}, 7));  // unknown kind: empty string
  keys.OnKeyEvent(KeyEvent({}, 2));  // no key: no name, and no character for it
  keys.OnKeyEvent(KeyEvent({VornKey(488, -1)}, 2));  // keypad Enter is Return's twin
  EXPECT_EQ("a|a|press;nil|,|release;arrow_left|nil|press_repeat;mouse_left|nil|press_double;enter|\r|;"
            "enter|\r|press",
            calls());
  EXPECT_EQ(0, lua_gettop(L));
}

}  // namespace
