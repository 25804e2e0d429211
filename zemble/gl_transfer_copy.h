// Copies of the read buffer's pixels, into textures or drawn with CopyPixels, under the
// script's pixel transfer.
//
// The installed Mesa (22.3 llvmpipe) copies colour pixels into a texture through a
// path of its own whenever a scale or bias of red, green, blue or alpha, an index shift
// or offset, or MAP_COLOR is set: read from the window, whose rows it takes bottom-up, that
// path reads before a buffer it allocated, and heap bytes reach the texture. Into a depth
// and stencil texture it copies the depth alone under a depth scale or bias, and no index
// arithmetic or stencil map at all. Under the default transfer every copy is sound and
// exact, and glReadPixels is so under every transfer (colours read as floats it leaves
// unclamped, which the upload clamps). So a copy under any other transfer
// is made by OpenGL under the default one (which makes the texture image and gives the
// call's own errors), and then its texels get what glReadPixels gives under the
// script's transfer, uploaded under the default one.
#pragma once

#include <GL/gl.h>

#include "vorn/pixel_transfer.h"
#include "zemble/gl_error_flag.h"

namespace gl_binding {

// How a pixel call under the current transfer goes to OpenGL.
enum class TransferRoute {
  kOpenGL,         // as it is: the default transfer, or inside a primitive OpenGL refuses it in
  kThroughClient,  // by way of the binding: for a copy into a texture, OpenGL's copy under
                   // the default transfer, then redo_under_transfer
  kRefused,        // a display list is being compiled: the call would run under whatever
                   // transfer is set when the list is called, and nothing can route it then
                   // (a copy into a texture is refused; pixels drawn go into the list as
                   // they are, which reads nothing outside memory)
};
TransferRoute transfer_route();

// Makes `own_copy` (OpenGL's copy) under the default pixel transfer and keeps its error
// for the script; true when OpenGL made the copy.
template <class Copy>
bool copied_under_default_transfer(Copy own_copy) {
  keep_pending_gl_error();
  DefaultPixelTransfer transfer;
  own_copy();
  return !script_call_failed();
}

// The texels of `level` of `target` (TEXTURE_1D or TEXTURE_2D) from (xoffset, yoffset)
// get the width × height pixels at (x, y) of the read buffer as glReadPixels gives them
// under the current pixel transfer. For one dimension, yoffset and height are ignored.
void redo_under_transfer(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                         GLsizei width, GLsizei height);

// glCopyPixels as OpenGL defines it under any pixel transfer. This Mesa's own copy leaves
// out MAP_COLOR, maps a depth scale or bias wrongly and leaves out every index shift,
// offset and stencil map. So outside a display list, and under a transfer other than the
// default, the pixels are read (with glReadPixels, under the script's transfer; stencil
// indices under the default one, then shifted, offset and mapped by the binding) in full
// before any is drawn, and drawn with glDrawPixels under the default transfer at the
// raster position. Parts of the source outside the window, whose values OpenGL leaves
// undefined, are neither read nor drawn, and the raster position stays exactly as it was.
// This Mesa's own copy writes outside its memory for a source of any type that reaches far
// past the window, and costs what the whole source costs, so every copy of every type is
// cut to the window first, with what lies inside it drawn where the whole source puts it: a
// zoomed source cut at its start is read and drawn by the binding, zoomed by OpenGL's rule,
// as this Mesa breaks that rule's ties one way or the other. A copy compiled into a list
// keeps its start, as the zoom it runs at is not known, and is cut at the window's end.
void copy_pixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum type);

}  // namespace gl_binding
