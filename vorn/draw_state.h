// The OpenGL state the framework's own drawing (texts, boxes, the timing bar) needs,
// set for the length of one draw whatever a script's drawing left behind, and put back.
#pragma once

#include <GL/gl.h>

#include "vorn/stack_scope.h"

// While one lives: blending on with the function (SRC_ALPHA, ONE_MINUS_SRC_ALPHA), every
// colour channel written, filled polygons on both faces, no shader program, and on the
// active texture unit the MODULATE texture environment and an identity texture matrix;
// off: 1D and 2D texturing and the S, T, R and Q coordinate generation of the active
// unit, the colour logic op, the alpha, depth and stencil tests, scissoring, clip planes 0
// to 5, face culling, polygon stippling, polygon smoothing, fog, lighting and colour
// material. Nothing else is set: the blend equation, 3D and cube-map texturing, the other
// texture units, further clip planes and rasterizer discard stay as the caller left them.
// The projection, the model-view matrix and the viewport stay the caller's too: frames
// draw where their caller's transform puts them. Its destruction restores all it changed,
// so state that outlives a script's call (the texture matrix of SetTexture, say) survives it.
class FlatDrawScope {
 public:
  FlatDrawScope();
  ~FlatDrawScope();
  FlatDrawScope(FlatDrawScope const&) = delete;
  FlatDrawScope& operator=(FlatDrawScope const&) = delete;

 private:
  // The attribute groups a flat draw changes, kept on the attribute stack while it has
  // room; on a full stack by value, the parts of them that the framework's draws change:
  // the capabilities it switches, the blend function, the colour mask, the polygon
  // modes, the texture environment mode and 2D binding of the active unit, the current
  // colour and texture coordinates, and the matrix mode.
  class Attributes : public OnAttributeStack {
   public:
    static void Push();
    void Save();
    void Restore() const;

   private:
    static constexpr int kCaps = 23;
    GLboolean caps_[kCaps] = {}, blend_on_ = GL_FALSE;
    GLint blend_[4] = {};
    GLboolean color_mask_[4] = {};
    GLint polygon_modes_[2] = {};
    GLint env_mode_ = 0, texture_ = 0, matrix_mode_ = 0;
    GLfloat color_[4] = {}, tex_coord_[4] = {};
  };

  StackScope<Attributes> attributes_;
  int program_ = 0;
  bool texture_matrix_saved_ = false;
  float texture_matrix_[16];
};
