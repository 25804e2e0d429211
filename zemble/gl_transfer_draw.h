// DrawPixels of a script's floats under the parts of the pixel transfer that the
// installed Mesa (22.3 llvmpipe) leaves out when it draws: MAP_COLOR for colours, and the
// index shift, offset and stencil map for stencil indices. There the binding applies the
// whole transfer to the pixels itself and draws the result under the default transfer.
// Other values that this Mesa gets wrong under a transfer, inside its own memory (colour
// indices drawn without their shift and offset, colours read back unclamped, stencil
// indices read as floats masked to 8 bits; tools/gl_fuzz/mesa_faults/), are passed on
// to the scripts as OpenGL gives them.
#pragma once

#include <GL/gl.h>

namespace gl_binding {

// Draws the width × height pixels of `format`, tightly packed floats, when the current
// transfer is one of those; false (nothing drawn) where OpenGL's own DrawPixels serves.
bool draw_pixels_under_transfer(GLsizei width, GLsizei height, GLenum format, GLfloat const* pixels);

}  // namespace gl_binding
