// Room checks of OpenGL's state stacks, their pops, and the model-view matrix kept across a draw.
#include "vorn/stack_scope.h"

bool StackHasRoom(GLenum depth_query, GLenum limit_query) {
  // Left as they are when OpenGL refuses the queries.
  GLint depth = -1, limit = -1;
  glGetIntegerv(depth_query, &depth);
  glGetIntegerv(limit_query, &limit);
  return depth < limit || limit < 0;
}

bool ServerStackHasRoom(GLenum depth_query, GLenum limit_query) {
  if (StackHasRoom(depth_query, limit_query)) return true;
  GLint list_mode = 0;
  glGetIntegerv(GL_LIST_MODE, &list_mode);
  return list_mode == GL_COMPILE;
}

void TakeInCurrentValues() {
  GLfloat color[4];
  glGetFloatv(GL_CURRENT_COLOR, color);
}

void PushAttributes(GLbitfield groups) {
  TakeInCurrentValues();
  glPushAttrib(groups);
}

bool OnAttributeStack::HasRoom() { return ServerStackHasRoom(GL_ATTRIB_STACK_DEPTH, GL_MAX_ATTRIB_STACK_DEPTH); }
void OnAttributeStack::Pop() { glPopAttrib(); }

bool ModelViewMatrix::HasRoom() { return ServerStackHasRoom(GL_MODELVIEW_STACK_DEPTH, GL_MAX_MODELVIEW_STACK_DEPTH); }
void ModelViewMatrix::Push() { glPushMatrix(); }
void ModelViewMatrix::Pop() { glPopMatrix(); }
void ModelViewMatrix::Save() { glGetFloatv(GL_MODELVIEW_MATRIX, matrix_); }
void ModelViewMatrix::Restore() const { glLoadMatrixf(matrix_); }
