// DrawPixels of a script's floats under the parts of the pixel transfer that the
// installed Mesa (22.3 llvmpipe) leaves out when it draws: MAP_COLOR for colours, and the
// index shift, offset and stencil map for stencil indices. There the binding applies the
// whole transfer to the pixels itself and draws the result under the default transfer.
// Other values that this Mesa gets wrong under a transfer, inside its own memory (colour
// indices drawn without their shift and offset, colours read back unclamped, stencil
// indices read as floats masked to 8 bits; tools/gl_fuzz/mesa_faults/) reach the
// scripts as this Mesa gives them, as every other value OpenGL gives does.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <vector>

namespace gl_binding {

// The entry of a colour map of `size` entries (at least one) for a component: the
// component clamped to [0, 1], scaled to the last entry and rounded. NaN clamps to 0, as
// this Mesa stores a NaN component drawn into the window without a map.
std::size_t color_map_index(GLfloat component, std::size_t size);

// Stencil indices under the index shift, offset and stencil map, as OpenGL applies them:
// (index shifted) + offset, looked up in the map under MAP_STENCIL, masked to the stencil
// buffer's bits. Each index is a float holding a whole number or a fixed-point one.
std::vector<GLfloat> mapped_stencil(std::size_t pixels, GLfloat const* in);

// Draws the width × height pixels of `format`, tightly packed floats, when the current
// transfer is one of those; false (nothing drawn) where OpenGL's own DrawPixels serves.
bool draw_pixels_under_transfer(GLsizei width, GLsizei height, GLenum format, GLfloat const* pixels);

}  // namespace gl_binding
