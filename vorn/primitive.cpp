// Reads OpenGL's list mode, which it leaves unanswered inside an executed primitive.
#include "vorn/primitive.h"

#include <GL/gl.h>

namespace {

GLint const kUnanswered = -1;

GLint listMode() {
  GLint list_mode = kUnanswered;
  glGetIntegerv(GL_LIST_MODE, &list_mode);
  return list_mode;
}

}  // namespace

bool ExecutingPrimitive() { return listMode() == kUnanswered; }

bool CompilingList() {
  GLint list_mode = listMode();
  return list_mode == GL_COMPILE || list_mode == GL_COMPILE_AND_EXECUTE;
}
