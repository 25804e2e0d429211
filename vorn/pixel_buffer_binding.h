// A script's pixel buffer binding, set aside for the framework's own pixel reads.
#pragma once

#include <GL/gl.h>

// While one lives, `target` (GL_PIXEL_PACK_BUFFER or GL_PIXEL_UNPACK_BUFFER) has `buffer`
// bound: 0 for pixels that go to or come from client memory, which a script's buffer
// bound there (through ffi) would take instead, or one of the framework's own. The
// binding found comes back at its end. Where OpenGL answers no query (inside a primitive
// that it executes, where it refuses the binds too) nothing is bound or given back.
class PixelBufferBinding {
 public:
  PixelBufferBinding(GLenum target, GLuint buffer);
  ~PixelBufferBinding();
  PixelBufferBinding(PixelBufferBinding const&) = delete;
  PixelBufferBinding& operator=(PixelBufferBinding const&) = delete;

 private:
  static constexpr GLint kUnanswered = -1;
  GLenum target_;
  GLint found_ = kUnanswered;
};
