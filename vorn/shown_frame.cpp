// Keeps a copy of each finished frame in an OpenGL pixel-pack buffer.
#include "vorn/shown_frame.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>

#include "vorn/client_state.h"
#include "vorn/pixel_buffer_binding.h"
#include "vorn/pixel_transfer.h"
#include "vorn/primitive.h"
#include "vorn/window_internal.h"

namespace {

GLuint pack_buffer = 0;
int kept_width = 0, kept_height = 0;

// The window shows every pixel opaque, whatever blending left in its alpha channel.
unsigned char const kOpaque = 255;

void resetPackState() {
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
  glPixelStorei(GL_PACK_LSB_FIRST, GL_FALSE);
}

}  // namespace

namespace vorn_detail {

void keepShownFrame(int width, int height) {
  if (width <= 0 || height <= 0) return;
  if (!pack_buffer) glGenBuffers(1, &pack_buffer);
  if (!pack_buffer) return;
  DefaultPixelTransfer transfer;  // so the copy holds the pixels as drawn
  ClientStateScope store(GL_CLIENT_PIXEL_STORE_BIT);
  resetPackState();
  glReadBuffer(GL_BACK);
  PixelBufferBinding own(GL_PIXEL_PACK_BUFFER, pack_buffer);
  if (width != kept_width || height != kept_height) {
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(width) * height * 4, nullptr, GL_STREAM_READ);
    kept_width = width;
    kept_height = height;
  }
  // The window's own byte order, which drivers copy without converting.
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
}

void forgetShownFrame() {
  // The buffer goes with the window's context.
  pack_buffer = 0;
  kept_width = kept_height = 0;
}

}  // namespace vorn_detail

namespace {

// The front buffer as RGBA bytes under the default pack state, whatever the scripts set
// with gl.PixelStore, each pixel opaque.
void readFrontBuffer(int width, int height, unsigned char* rgba) {
  ClientStateScope store(GL_CLIENT_PIXEL_STORE_BIT);
  resetPackState();
  PixelBufferBinding client_memory(GL_PIXEL_PACK_BUFFER, 0);
  glReadBuffer(GL_FRONT);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, rgba);
  size_t pixels = static_cast<size_t>(width) * height;
  for (size_t i = 0; i < pixels; ++i) rgba[4 * i + 3] = kOpaque;
}

bool keepsFrameOfSize(int width, int height) {
  return pack_buffer && width == kept_width && height == kept_height;
}

}  // namespace

FrameRead ReadWindowFrame(int width, int height, unsigned char* rgba) {
  if (width <= 0 || height <= 0) return FrameRead::kRead;
  // A refused map means no picture: the front buffer is no stand-in for a kept frame, as
  // it reads back black on some drivers.
  if (keepsFrameOfSize(width, height))
    return ReadShownFrame(width, height, rgba) ? FrameRead::kRead : FrameRead::kRefused;
  if (CompilingList()) return FrameRead::kNotKeptWhileCompiling;
  readFrontBuffer(width, height, rgba);
  return FrameRead::kRead;
}

bool ReadShownFrame(int width, int height, unsigned char* rgba) {
  if (!keepsFrameOfSize(width, height)) return false;
  PixelBufferBinding own(GL_PIXEL_PACK_BUFFER, pack_buffer);
  auto const* bgra = static_cast<unsigned char const*>(glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY));
  if (bgra) {
    size_t pixels = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < pixels; ++i) {
      rgba[4 * i + 0] = bgra[4 * i + 2];
      rgba[4 * i + 1] = bgra[4 * i + 1];
      rgba[4 * i + 2] = bgra[4 * i + 0];
      rgba[4 * i + 3] = kOpaque;
    }
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  }
  return bgra != nullptr;
}
