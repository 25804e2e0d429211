// The OpenGL state the framework's own drawing (texts, boxes, the timing bar) needs,
// set for the length of one draw whatever a script's drawing left behind, and put back.
#pragma once

// While one lives: blending on with (SRC_ALPHA, ONE_MINUS_SRC_ALPHA), every colour
// channel written, filled polygons, an identity texture matrix, the MODULATE texture
// environment, no shader program, and off: texturing of every kind and its coordinate
// generation, logic ops, alpha, depth and stencil tests, scissoring, clip planes,
// culling, stipples, polygon smoothing, fog, lighting and colour material. The
// projection, the model-view matrix and the viewport stay the caller's: frames draw where
// their caller's transform puts them. Its destruction restores all it changed, so state
// that outlives a script's call (the texture matrix of SetTexture, say) survives it.
class FlatDrawScope {
 public:
  FlatDrawScope();
  ~FlatDrawScope();
  FlatDrawScope(FlatDrawScope const&) = delete;
  FlatDrawScope& operator=(FlatDrawScope const&) = delete;

 private:
  int program_ = 0;
  bool texture_matrix_saved_ = false;
  float texture_matrix_[16];
};
