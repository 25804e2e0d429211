// The frame the window shows, kept for reading back. Reading the front buffer after a
// swap gives black on several drivers (llvmpipe among them), so the window copies each
// finished frame into an offscreen framebuffer just before it swaps.
#pragma once

// Between these two calls glReadPixels reads the frame the window shows now (its
// bottom row first, as OpenGL reads). Where the copy is unavailable it reads whatever
// read buffer was set, normally the front buffer.
void BeginShownFrameRead();
void EndShownFrameRead();
