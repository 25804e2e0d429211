// The game API: every class and global function that scripts see, in registration order.
#include "zemble/core_api.h"

#include <luabind/luabind.hpp>
#include <luabind/raw_policy.hpp>

#include "game.h"
#include "zemble/core.h"
#include "zemble/core_input.h"
#include "zemble/lua_debug.h"

void TriggerExit() { exiting = true; }
int get_screenx() { return phys_screenx; }
int get_screeny() { return phys_screeny; }
std::string get_mid_name() { return game_midname; }

void registerGameApi(lua_State* L) {
  using namespace luabind;
  module(L)[
    def("IsKeyDownFrame", &IsKeyDownFrameAdapter),
    def("WasKeyPressed_Frame", &WasKeyPressedAdapter),
    def("TriggerExit", &TriggerExit),
    def("GetMouseX", &gmx),
    def("GetMouseY", &gmy),
    def("ShowMouseCursor", &sms),
    def("GetMidName", &get_mid_name),
    def("get_stack_entry", &get_stack_entry, raw(_1)),
    def("debugstack_annotated", &debugstack_annotated, raw(_1)),
    def("GetScreenX", &get_screenx),
    def("GetScreenY", &get_screeny)
  ];
}
