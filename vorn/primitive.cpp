// Tells an executed primitive by a query that OpenGL leaves unanswered.
#include "vorn/primitive.h"

#include <GL/gl.h>

bool ExecutingPrimitive() {
  GLint const unanswered = -1;
  GLint list_mode = unanswered;
  glGetIntegerv(GL_LIST_MODE, &list_mode);
  return list_mode == unanswered;
}
