// Hooks between the window and the system's event loop; not for the engine.
#pragma once

namespace vorn_detail {
void closeWindowFromDesktop();
void drawWindow();
void releaseWindow();
// Copies the finished back buffer aside just before the swap (vorn/shown_frame.h).
void keepShownFrame(int width, int height);
void forgetShownFrame();
}  // namespace vorn_detail
