// The error a script's call left, kept across the binding's own queries.
#include "zemble/gl_error_flag.h"

namespace gl_binding {

namespace {

GLenum kept = GL_NO_ERROR;

}  // namespace

void keep_pending_gl_error() {
  GLenum pending = glGetError();
  if (kept == GL_NO_ERROR) kept = pending;
}

bool own_calls_failed() { return glGetError() != GL_NO_ERROR; }

bool script_call_failed() {
  GLenum error = glGetError();
  if (kept == GL_NO_ERROR) kept = error;
  return error != GL_NO_ERROR;
}

GLenum take_gl_error() {
  GLenum error = glGetError();
  if (kept == GL_NO_ERROR) return error;
  error = kept;
  kept = GL_NO_ERROR;
  return error;
}

}  // namespace gl_binding
