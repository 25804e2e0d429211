// Client-side OpenGL state (pixel store, vertex arrays) that the framework's own uploads,
// reads and text draws change for a moment and put back.
#pragma once

#include <GL/gl.h>

#include "vorn/stack_scope.h"

// The named client groups (GL_CLIENT_PIXEL_STORE_BIT, GL_CLIENT_VERTEX_ARRAY_BIT), kept on
// the client attribute stack while it has room. On a full stack (where the pop would take
// the script's own entry, and with it the arrays the script's `gl` calls were checked
// against) they are kept by value: every pixel store value, which arrays are enabled, and
// the vertex and texture-coordinate arrays, the only ones the framework points anywhere.
class ClientState {
 public:
  explicit ClientState(GLbitfield groups) : groups_(groups) {}
  static bool HasRoom();
  void Push() const;
  static void Pop();
  void Save();
  void Restore() const;

 private:
  struct Array {
    GLint size, type, stride;
    GLvoid* pointer;
  };
  static constexpr int kStoreValues = 16;
  static constexpr int kEnabledArrays = 6;

  GLbitfield groups_;
  GLint store_[kStoreValues] = {};
  GLboolean enabled_[kEnabledArrays] = {};
  Array vertex_ = {}, tex_coord_ = {};
};

using ClientStateScope = StackScope<ClientState>;

// While one lives, pixels are packed and unpacked tightly: rows one after the other at an
// alignment of 1, nothing skipped or swapped. The caller's pixel store comes back at its end.
class TightPixelStore {
 public:
  TightPixelStore();

 private:
  ClientStateScope kept_{GL_CLIENT_PIXEL_STORE_BIT};
};
