// The pixel buffer binding found, kept across the framework's own reads.
#include "vorn/pixel_buffer_binding.h"

#include <GL/glext.h>

namespace {

GLenum bindingQuery(GLenum target) {
  return target == GL_PIXEL_PACK_BUFFER ? GL_PIXEL_PACK_BUFFER_BINDING : GL_PIXEL_UNPACK_BUFFER_BINDING;
}

}  // namespace

PixelBufferBinding::PixelBufferBinding(GLenum target, GLuint buffer) : target_(target) {
  glGetIntegerv(bindingQuery(target), &found_);
  if (found_ != kUnanswered && static_cast<GLuint>(found_) != buffer) glBindBuffer(target, buffer);
}

PixelBufferBinding::~PixelBufferBinding() {
  if (found_ != kUnanswered) glBindBuffer(target_, static_cast<GLuint>(found_));
}
