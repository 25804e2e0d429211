// The game API: every class and global function that scripts see, in registration order.
#include "zemble/core_api.h"

#include <cmath>

#include <luabind/luabind.hpp>
#include <luabind/operator.hpp>
#include <luabind/raw_policy.hpp>

#include "game.h"
#include "vorn/pixels.h"
#include "vorn/style.h"
#include "vorn/text.h"
#include "zemble/core.h"
#include "zemble/core_frames.h"
#include "zemble/core_input.h"
#include "zemble/gl_handles.h"
#include "zemble/lua_debug.h"
#include "zemble/os.h"
#include "zemble/perfbar.h"
#include "zemble/screenshot.h"
#include "zemble/sound.h"
#include "zemble/texture.h"

void TriggerExit() { exiting = true; }
int get_screenx() { return phys_screenx; }
int get_screeny() { return phys_screeny; }
std::string get_mid_name() { return game_midname; }

void tsc(TextFrame* frame, float r, float g, float b, float a) {
  // A nil frame from the script has nothing to colour.
  if (frame) frame->SetColor(Color(r, g, b, a));
}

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

// The position and clip getters that both text frame classes publish.
template <class Frame>
luabind::class_<Frame>& clipMembers(luabind::class_<Frame>& c) {
  return c.def("GetX", &VornFrame::GetX)
      .def("GetY", &VornFrame::GetY)
      .def("GetClipX1", &VornFrame::GetClipX1)
      .def("GetClipY1", &VornFrame::GetClipY1)
      .def("GetClipX2", &VornFrame::GetClipX2)
      .def("GetClipY2", &VornFrame::GetClipY2);
}

// A script's number for one of SetPosition's integers: its whole part when that fits an
// int, as the plain int conversion gives it; a NaN, an infinity or a number beyond the int
// range places (or clips) the frame off-screen, where the plain conversion would wrap it
// back into the window.
int positionArgument(double value) { return FitsInt(std::trunc(value)) ? static_cast<int>(value) : kOffScreen; }

// The frame's own SetPosition (a virtual call), on the script's numbers.
template <class Frame>
void setPositionFromScript(Frame& frame, double x, double y, double clip_x1, double clip_y1, double clip_x2,
                           double clip_y2) {
  frame.SetPosition(positionArgument(x), positionArgument(y), positionArgument(clip_x1), positionArgument(clip_y1),
                    positionArgument(clip_x2), positionArgument(clip_y2));
}

// Placing and drawing, bound as the virtual members so each frame runs its own.
template <class Frame>
luabind::class_<Frame>& placementMembers(luabind::class_<Frame>& c) {
  return c.def("SetPosition", &setPositionFromScript<Frame>)
      .def("UpdateSize", &VornFrame::UpdateSize)
      .def("Render", &VornFrame::Render);
}

}  // namespace

void registerGameApi(lua_State* L) {
  using namespace luabind;
  module(L)[
    class_<Text>("Text_Make")
      .def(constructor<std::string const&>())
      .def("Move", &Text::ScaledMove)
      .def("Hide", &VornFrame::Hide)
      .def("Show", &VornFrame::Show)
      .def("SetLayer", &Destroyable<FancyTextFrame>::SetLayer)
      .def("SetText", &Text::WrappedText),
    class_<Fader>("Fader_Make")
      .def(constructor<>())
      .def("SetOpacity", &Fader::SetOpacity)
      .def("Hide", &VornFrame::Hide)
      .def("Show", &VornFrame::Show)
      .def("SetLayer", &Destroyable<SolidBoxFrame>::SetLayer),
    class_<WrappedTex>("WrappedTex_Internal")
      .def("GetWidth", &WrappedTex::GetWidth)
      .def("GetHeight", &WrappedTex::GetHeight)
      .def("GetInternalWidth", &WrappedTex::GetInternalWidth)
      .def("GetInternalHeight", &WrappedTex::GetInternalHeight)
      .def("SetTexture", &WrappedTex::SetTexture)
      .def("GetPixel", &WrappedTex::GetPixel)
      .def(tostring(self)),
    class_<PerfBarManager>("Perfbar_Init")
      .def(constructor<float, float, float>())
      .def("Destroy", &PerfBarManager::Destroy),
    placementMembers(clipMembers(class_<TextFrame>("TextFrame_Make")
      .def(constructor<std::string const&>()))
      .def("GetWidth", &VornFrame::GetWidth)
      .def("GetHeight", &VornFrame::GetHeight))
      .def("SetTextSize", &TextFrame::SetTextSize)
      .def("SetColor", &TextFrame::SetColor)
      .def("SetText", &TextFrame::SetText)
      .def("GetText", &TextFrame::GetText),
    placementMembers(clipMembers(class_<FancyTextFrame>("FancyTextFrame_Make")
      .def(constructor<std::string const&>())))
      .def("SetText", &FancyTextFrame::SetText)
      .def("GetText", &FancyTextFrame::GetText),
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
    def("Text_SetColor", &tsc),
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
    def("Perfbar_Set", &set_perfbar),
    def("get_stack_entry", &get_stack_entry, raw(_1)),
    def("debugstack_annotated", &debugstack_annotated, raw(_1)),
    def("GetScreenX", &get_screenx),
    def("GetScreenY", &get_screeny)
  ];
}
