// How many bytes of a script's pixel array OpenGL touches when it unpacks an image from it
// or packs one into it, under the current pixel-store state.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>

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

// Unpack states under which the installed Mesa (22.3 llvmpipe) writes past the end of
// its own buffer while it unpacks what it is handed: the heap is corrupted, whatever the
// array's size. The functions refuse these calls. Between glBegin and glEnd, where
// OpenGL answers no query, both give false: OpenGL refuses those calls there before it
// unpacks anything.
// glPolygonStipple with UNPACK_SKIP_PIXELS not a multiple of 8.
bool stipple_unpack_corrupts();
// glDrawPixels of `width` pixels of a colour format with UNPACK_SWAP_BYTES set and an
// UNPACK_ROW_LENGTH shorter than the width.
bool draw_pixels_unpack_corrupts(GLenum format, GLsizei width);

// The number of `element_bytes` elements that hold `bytes` (a partial element counts);
// SIZE_MAX stays SIZE_MAX, as the saturating sizes above give it for what does not fit.
inline std::size_t elements_for(std::size_t bytes, std::size_t element_bytes) {
  if (bytes == SIZE_MAX) return SIZE_MAX;
  return bytes / element_bytes + (bytes % element_bytes ? 1 : 0);
}

}  // namespace gl_binding
