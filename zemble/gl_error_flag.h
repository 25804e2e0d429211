// OpenGL's error flag as the scripts read it with gl.GetError. The binding's own queries
// read the flag to tell whether OpenGL answered them; an error that a script's call left
// there is read first and kept for the script.
#pragma once

#include <GL/gl.h>

namespace gl_binding {

// Reads OpenGL's error flag before the binding's own calls, and keeps what it held unless
// an error is kept already: OpenGL keeps only the first error until it is read, and so
// does this.
void keep_pending_gl_error();

// True when the binding's own calls since keep_pending_gl_error left an error, which is
// theirs and is dropped.
bool own_calls_failed();

// Reads the error of a call the binding made for the script, keeps it for the script as
// keep_pending_gl_error does, and tells whether there was one.
bool script_call_failed();

// What glGetError would give a script: the kept error (OpenGL's flag is read as well, as
// it would have been), else OpenGL's own.
GLenum take_gl_error();

}  // namespace gl_binding
