// The frame the window shows, kept for reading back. Reading the front buffer after a
// swap gives black on several drivers (llvmpipe among them), so the window reads each
// finished frame into a pixel buffer just before it swaps; on most drivers that read
// runs asynchronously and costs the frame little.
#pragma once

// Copies the frame the window shows now into `rgba`: width x height pixels of red,
// green, blue and alpha bytes, the bottom row first (as glReadPixels orders them). Alpha
// is 255 in every pixel, as the window shows them: what blending left in the frame's
// alpha channel is not shown. False, touching nothing, when no frame of that size has
// been kept or OpenGL refuses to map the copy.
bool ReadShownFrame(int width, int height, unsigned char* rgba);

// What a read of the frame the window shows gave.
enum class FrameRead {
  kRead,     // the pixels are the frame
  kRefused,  // OpenGL refused to map the kept copy
  // No frame of that size is kept, and a display list is being compiled: reading the
  // front buffer needs a glReadBuffer, which the list would take in.
  kNotKeptWhileCompiling,
};

// The frame the window shows: the kept copy, or the front buffer when no frame of that
// size has been kept yet. Same layout as ReadShownFrame; does nothing for an empty size.
// Anything but kRead leaves `rgba` as it was. Call it outside an executed primitive.
FrameRead ReadWindowFrame(int width, int height, unsigned char* rgba);
