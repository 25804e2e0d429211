// Copies into textures under the script's pixel transfer: read back as glReadPixels gives
// the pixels, uploaded under the default transfer.
#include "zemble/gl_transfer_copy.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "vorn/client_state.h"

namespace gl_binding {

namespace {

constexpr GLint kUnanswered = -1;

// Rows are read and uploaded in bands of at most this many pixels, so a large texture
// needs no large buffer.
constexpr std::size_t kBandPixels = 1 << 16;

enum class Texels { kColor, kDepth, kDepthStencil };

Texels texels_of(GLenum target, GLint level) {
  GLint depth = 0, stencil = 0;
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_DEPTH_SIZE, &depth);
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_STENCIL_SIZE, &stencil);
  if (depth <= 0) return Texels::kColor;
  return stencil > 0 ? Texels::kDepthStencil : Texels::kDepth;
}

// One band of pixels as the upload takes it: its format, type and values.
struct Band {
  GLenum format, type;
  std::vector<GLfloat> floats;    // RGBA or depth
  std::vector<GLuint> packed;     // depth and stencil, 24 and 8 bits
};

// Reads the width × height pixels at (x, y) under the current transfer. Colours come back
// clamped to [0, 1], as OpenGL defines them read from a fixed-point buffer.
void read_band(Texels texels, GLint x, GLint y, GLsizei width, GLsizei height, Band& band) {
  std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  switch (texels) {
    case Texels::kColor:
      band.format = GL_RGBA, band.type = GL_FLOAT;
      band.floats.assign(4 * pixels, 0.0f);
      glReadPixels(x, y, width, height, GL_RGBA, GL_FLOAT, band.floats.data());
      for (GLfloat& value : band.floats) value = std::clamp(value, 0.0f, 1.0f);
      return;
    case Texels::kDepth:
      band.format = GL_DEPTH_COMPONENT, band.type = GL_FLOAT;
      band.floats.assign(pixels, 0.0f);
      glReadPixels(x, y, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, band.floats.data());
      return;
    case Texels::kDepthStencil: {
      band.format = GL_DEPTH_STENCIL, band.type = GL_UNSIGNED_INT_24_8;
      band.floats.assign(pixels, 0.0f);
      std::vector<GLubyte> stencil(pixels, 0);
      glReadPixels(x, y, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, band.floats.data());
      glReadPixels(x, y, width, height, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
      band.packed.resize(pixels);
      for (std::size_t i = 0; i < pixels; ++i) {
        auto depth = static_cast<GLuint>(std::clamp(band.floats[i], 0.0f, 1.0f) * 16777215.0f + 0.5f);
        band.packed[i] = depth << 8 | stencil[i];
      }
      return;
    }
  }
}

void const* band_values(Band const& band) {
  return band.type == GL_UNSIGNED_INT_24_8 ? static_cast<void const*>(band.packed.data())
                                            : static_cast<void const*>(band.floats.data());
}

}  // namespace

CopyRoute copy_route() {
  GLint list = kUnanswered;
  glGetIntegerv(GL_LIST_INDEX, &list);
  if (list == kUnanswered) return CopyRoute::kOpenGL;  // OpenGL refuses the copy there
  if (list != 0) return CopyRoute::kRefused;
  return IsDefaultPixelTransfer() ? CopyRoute::kOpenGL : CopyRoute::kThroughClient;
}

void redo_under_transfer(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                         GLsizei width, GLsizei height) {
  if (width <= 0 || height <= 0) return;
  bool one_dimension = target == GL_TEXTURE_1D;
  if (one_dimension) height = 1;
  Texels texels = texels_of(target, level);
  TightPixelStore store;
  GLsizei band_rows = static_cast<GLsizei>(std::max<std::size_t>(1, kBandPixels / static_cast<std::size_t>(width)));
  Band band;
  for (GLsizei row = 0; row < height; row += band_rows) {
    GLsizei rows = std::min(band_rows, height - row);
    read_band(texels, x, y + row, width, rows, band);
    DefaultPixelTransfer transfer;
    if (one_dimension)
      glTexSubImage1D(target, level, xoffset, width, band.format, band.type, band_values(band));
    else
      glTexSubImage2D(target, level, xoffset, yoffset + row, width, rows, band.format, band.type, band_values(band));
  }
  own_calls_failed();  // an upload OpenGL refuses leaves the texels of its own copy
}

}  // namespace gl_binding
