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

GLenum const kBlendFactors[] = {GL_BLEND_SRC_RGB, GL_BLEND_DST_RGB, GL_BLEND_SRC_ALPHA, GL_BLEND_DST_ALPHA};

float const kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

static_assert(sizeof kCapsOff / sizeof kCapsOff[0] == 23, "one saved flag per capability switched off");

// Everything a flat draw sets but the program and the texture matrix belongs to these groups.
void FlatDrawScope::Attributes::Push() {
  PushAttributes(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT | GL_TEXTURE_BIT |
                 GL_TRANSFORM_BIT);
}

void FlatDrawScope::Attributes::Save() {
  for (int i = 0; i < kCaps; ++i) caps_[i] = glIsEnabled(kCapsOff[i]);
  blend_on_ = glIsEnabled(GL_BLEND);
  for (int i = 0; i < 4; ++i) glGetIntegerv(kBlendFactors[i], &blend_[i]);
  glGetBooleanv(GL_COLOR_WRITEMASK, color_mask_);
  glGetIntegerv(GL_POLYGON_MODE, polygon_modes_);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env_mode_);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
  glGetFloatv(GL_CURRENT_COLOR, color_);
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, tex_coord_);
  glGetIntegerv(GL_MATRIX_MODE, &matrix_mode_);
}

void FlatDrawScope::Attributes::Restore() const {
  for (int i = 0; i < kCaps; ++i) (caps_[i] ? glEnable : glDisable)(kCapsOff[i]);
  (blend_on_ ? glEnable : glDisable)(GL_BLEND);
  glBlendFuncSeparate(static_cast<GLenum>(blend_[0]), static_cast<GLenum>(blend_[1]), static_cast<GLenum>(blend_[2]),
                      static_cast<GLenum>(blend_[3]));
  glColorMask(color_mask_[0], color_mask_[1], color_mask_[2], color_mask_[3]);
  glPolygonMode(GL_FRONT, static_cast<GLenum>(polygon_modes_[0]));
  glPolygonMode(GL_BACK, static_cast<GLenum>(polygon_modes_[1]));
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, env_mode_);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_));
  glColor4fv(color_);
  glTexCoord4fv(tex_coord_);
  glMatrixMode(static_cast<GLenum>(matrix_mode_));
}

FlatDrawScope::FlatDrawScope() {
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
  // The attributes, the matrix mode among them, come back with attributes_ after this.
}
