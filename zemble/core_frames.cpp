// Texts, faders and the UI layer.
#include "zemble/core_frames.h"

#include "vorn/style.h"
#include "zemble/core_lua.h"
#include "zemble/debug.h"
#include "zemble/perfbar.h"

namespace {

// The colour tag for opaque white that starts every text.
char const kWhiteTag[] = "\1Cffffffff\1";

}  // namespace

// The base frame starts with a fixed placeholder string, which WrappedText replaces at once with
// the white-tagged text.
Text::Text(std::string const& text) : Destroyable<FancyTextFrame>(std::string("hi hi hi hi hi"), gGuiTextStyle) {
  WrappedText(text);
}

Text::~Text() { LOGF("Obliterating text"); }

void Text::WrappedText(std::string const& s) { SetText(kWhiteTag + s); }

// Maps the 640 by 480 virtual space onto world's unit space; for example, (320, 240) becomes (0.5,
// 0.5), the centre.
void Text::ScaledMove(float x, float y) { world->MoveChild(tableau_id, x / 640.0f, y / 480.0f); }

void Text::Render() const { FancyTextFrame::Render(); }

Fader::Fader() : Destroyable<SolidBoxFrame>(nullptr, false, Color(0, 0, 0, 0)) { SetChild(nullptr); }

void Fader::SetOpacity(float a) {
  // The size is marked dirty only when the outline flag goes from on to off.
  if (outline_) DirtySize();
  outline_ = false;
  color_ = Color(0, 0, 0, a);
}

void Layer::Render() const {
  PerfStack scope(0.5f, 0, 0);
  pushWrapped("render");
  // A failing render call logs the Lua error without the "Crash" line, then fails the engine
  // check.
  if (callWrapped(0, 0) != 0) {
    logScriptFailure(false);
    CHECK(0);
  }
}
