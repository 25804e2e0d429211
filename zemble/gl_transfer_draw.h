// DrawPixels of a script's floats under the parts of the pixel transfer that the
// installed Mesa (22.3 llvmpipe) leaves out when it draws: MAP_COLOR for colours, and the
// index shift, offset and stencil map for stencil indices (its other transfer values it
// applies as OpenGL defines). There the binding applies the whole transfer to the pixels
// itself and draws the result under the default transfer.
#pragma once

#include <GL/gl.h>

namespace gl_binding {

// Draws the width × height pixels of `format`, tightly packed floats, when the current
// transfer is one of those; false (nothing drawn) where OpenGL's own DrawPixels serves.
bool draw_pixels_under_transfer(GLsizei width, GLsizei height, GLenum format, GLfloat const* pixels);

}  // namespace gl_binding
