// Hooks between the window and the system's event loop; not for the engine.
#pragma once

namespace vorn_detail {
void closeWindowFromDesktop();
void drawWindow();
void releaseWindow();
}  // namespace vorn_detail
