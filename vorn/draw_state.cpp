// The flat drawing state of the framework's own frames: set on entry, restored on exit.
#include "vorn/draw_state.h"

#include <GL/gl.h>

#include <cstring>

namespace {

// Capabilities that would change how a blended quad, textured or not, reaches the screen.
GLenum const kCapsOff[] = {
    GL_ALPHA_TEST,    GL_COLOR_LOGIC_OP, GL_COLOR_MATERIAL, GL_CULL_FACE,      GL_DEPTH_TEST,
    GL_FOG,           GL_LIGHTING,       GL_POLYGON_SMOOTH, GL_POLYGON_STIPPLE, GL_SCISSOR_TEST,
    GL_STENCIL_TEST,  GL_TEXTURE_1D,     GL_TEXTURE_2D,     GL_TEXTURE_GEN_S,   GL_TEXTURE_GEN_T,
    GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q,  GL_CLIP_PLANE0,    GL_CLIP_PLANE1,     GL_CLIP_PLANE2,
    GL_CLIP_PLANE3,   GL_CLIP_PLANE4,    GL_CLIP_PLANE5,
};

float const kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

FlatDrawScope::FlatDrawScope() {
  // Everything set below but the program and the texture matrix belongs to these groups.
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT | GL_TEXTURE_BIT |
               GL_TRANSFORM_BIT);
  for (GLenum cap : kCapsOff) glDisable(cap);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
  if (program_ != 0) glUseProgram(0);
  // The texture matrix is kept on no stack, which a script may have filled; it is
  // touched only when it is not the identity already.
  glGetFloatv(GL_TEXTURE_MATRIX, texture_matrix_);
  texture_matrix_saved_ = std::memcmp(texture_matrix_, kIdentity, sizeof kIdentity) != 0;
  if (texture_matrix_saved_) {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
  }
}

FlatDrawScope::~FlatDrawScope() {
  if (texture_matrix_saved_) {
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(texture_matrix_);
  }
  if (program_ != 0) glUseProgram(static_cast<GLuint>(program_));
  glPopAttrib();  // the matrix mode too
}
