// Reads OpenGL's list mode, which it leaves unanswered inside an executed primitive.
#include "vorn/primitive.h"

#include <GL/gl.h>

namespace {

GLint const kUnanswered = -1;

// Set from a glBegin of BeginPrimitive that OpenGL executes until the glEnd of EndPrimitive.
bool opened_primitive = false;

GLint listMode() {
  GLint list_mode = kUnanswered;
  glGetIntegerv(GL_LIST_MODE, &list_mode);
  return list_mode;
}

}  // namespace

bool ExecutingPrimitive() { return opened_primitive || listMode() == kUnanswered; }

void BeginPrimitive(GLenum mode) {
  bool executes = !opened_primitive && listMode() == 0 && mode <= GL_POLYGON;
  glBegin(mode);
  if (executes) opened_primitive = true;
}

void EndPrimitive() {
  glEnd();
  opened_primitive = false;
}

void ListsWereCalled() { opened_primitive = false; }

bool CompilingList() {
  GLint list_mode = listMode();
  return list_mode == GL_COMPILE || list_mode == GL_COMPILE_AND_EXECUTE;
}
