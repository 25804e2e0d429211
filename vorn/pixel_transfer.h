// Pixel transfer at its defaults for the framework's own uploads and reads, whatever a
// script set with gl.PixelTransfer for its own.
#pragma once

#include <GL/gl.h>

#include "vorn/stack_scope.h"

// The pixel-mode attribute group, kept on the attribute stack while it has room; on a full
// stack by value, the parts of it the framework changes: every pixel transfer value and
// the read buffer.
class PixelMode : public OnAttributeStack {
 public:
  static void Push();
  void Save();
  void Restore() const;

 private:
  static constexpr int kTransferValues = 14;
  GLfloat transfer_[kTransferValues] = {};
  GLint read_buffer_ = 0;
};

// Whether every pixel transfer value is its default (no scale, bias, shift or map). Where
// OpenGL answers no query (inside a primitive it executes) the values count as defaults.
bool IsDefaultPixelTransfer();

// While one lives, pixel transfers carry values through unchanged: no scale, bias, shift
// or map. The caller's pixel-mode state (the read buffer included) comes back at its end.
class DefaultPixelTransfer {
 public:
  DefaultPixelTransfer();

 private:
  StackScope<PixelMode> kept_;
};
