// How many bytes of a script's pixel array OpenGL touches when it unpacks an image from it
// or packs one into it, under the current pixel-store state.
#pragma once

#include <GL/gl.h>

#include <cstddef>

namespace gl_binding {

enum class PixelTransfer { kPack, kUnpack };

// A width × height × depth image whose pixels are `components` elements of
// `element_bytes` each. 0 for an empty image; SIZE_MAX when the size does not fit.
std::size_t image_bytes(PixelTransfer transfer, GLsizei width, GLsizei height, GLsizei depth,
                        std::size_t element_bytes, std::size_t components);

// A width × height bitmap of one bit a pixel.
std::size_t bitmap_bytes(PixelTransfer transfer, GLsizei width, GLsizei height);

// The components of a pixel of `format`: 4, the most of any format, for one it does not know.
std::size_t format_components(GLenum format);

// Whether glReadPixels writes anything for `format` with values as floats: every other
// value (a name that is no pixel format, names joined into no format) makes OpenGL
// record its error and write nothing.
bool is_pixel_format(GLenum format);

// The number of `element_bytes` elements that hold `bytes` (a partial element counts).
inline std::size_t elements_for(std::size_t bytes, std::size_t element_bytes) {
  return bytes / element_bytes + (bytes % element_bytes ? 1 : 0);
}

}  // namespace gl_binding
