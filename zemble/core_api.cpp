// The game API: every class and global function that scripts see, in registration order.
#include "zemble/core_api.h"

#include <luabind/luabind.hpp>
#include <luabind/operator.hpp>
#include <luabind/raw_policy.hpp>

#include "game.h"
#include "zemble/core.h"
#include "zemble/core_input.h"
#include "zemble/gl_handles.h"
#include "zemble/lua_debug.h"
#include "zemble/os.h"
#include "zemble/screenshot.h"
#include "zemble/sound.h"
#include "zemble/texture.h"

void TriggerExit() { exiting = true; }
int get_screenx() { return phys_screenx; }
int get_screeny() { return phys_screeny; }
std::string get_mid_name() { return game_midname; }

namespace {

// The directory functions form their paths from HOME; without it the calling script
// gets a Lua error (luabind's error protocol: the message on the stack, then
// luabind::error) and nothing is created.
void requireHome(lua_State* L) {
  if (homeIsSet()) return;
  lua_pushstring(L, "HOME is not set: there is no desktop or configuration directory");
  throw luabind::error(L);
}

std::string scriptDesktopDirectory(lua_State* L) {
  requireHome(L);
  return getDesktopDirectory();
}

std::string scriptConfigDirectory(lua_State* L) {
  requireHome(L);
  return getConfigDirectory();
}

void scriptMakeConfigDirectory(lua_State* L) {
  requireHome(L);
  makeConfigDirectory();
}

}  // namespace

void registerGameApi(lua_State* L) {
  using namespace luabind;
  module(L)[
    class_<WrappedTex>("WrappedTex_Internal")
      .def("GetWidth", &WrappedTex::GetWidth)
      .def("GetHeight", &WrappedTex::GetHeight)
      .def("GetInternalWidth", &WrappedTex::GetInternalWidth)
      .def("GetInternalHeight", &WrappedTex::GetInternalHeight)
      .def("SetTexture", &WrappedTex::SetTexture)
      .def("GetPixel", &WrappedTex::GetPixel)
      .def(tostring(self)),
    class_<SoundSource>("SourceSource_Make")
      .def("Stop", &SoundSource::Stop),
    class_<GlListID>("GlListID")
      .def(constructor<>())
      .def("get", &GlListID::get),
    class_<GlShader>("GlShader")
      .def(constructor<std::string const&>())
      .def("get", &GlShader::get),
    class_<GlProgram>("GlProgram")
      .def(constructor<>())
      .def("get", &GlProgram::get),
    // Texture hands out a reference: the script object does not own the texture.
    def("Texture", &GetTex),
    def("SetNoTexture", &SetNoTex),
    def("IsKeyDownFrame", &IsKeyDownFrameAdapter),
    def("WasKeyPressed_Frame", &WasKeyPressedAdapter),
    def("PlaySound_Core", &DoASound),
    def("ControlSound_Core", &ControllableSound),
    def("TriggerExit", &TriggerExit),
    def("GetMouseX", &gmx),
    def("GetMouseY", &gmy),
    def("ShowMouseCursor", &sms),
    def("ScreenshotTo", &screenshot_to),
    def("GetMidName", &get_mid_name),
    def("GetDesktopDirectory", &scriptDesktopDirectory, raw(_1)),
    def("GetConfigDirectory", &scriptConfigDirectory, raw(_1)),
    def("MakeConfigDirectory", &scriptMakeConfigDirectory, raw(_1)),
    def("get_stack_entry", &get_stack_entry, raw(_1)),
    def("debugstack_annotated", &debugstack_annotated, raw(_1)),
    def("GetScreenX", &get_screenx),
    def("GetScreenY", &get_screeny)
  ];
}
