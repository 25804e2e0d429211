// Client-side OpenGL state (pixel store, vertex arrays) that the framework's own uploads,
// reads and text draws change for a moment and put back.
#pragma once

#include <GL/gl.h>

// Saves the named client groups (GL_CLIENT_PIXEL_STORE_BIT, GL_CLIENT_VERTEX_ARRAY_BIT)
// while it lives and restores them when it ends. It uses the client attribute stack while
// the stack has room; a script may have filled it, and then a push saves nothing and the
// matching pop would take the script's own entry (and with it the arrays the script's
// `gl` calls were checked against). Then the state is kept by value instead: every pixel
// store value, which arrays are enabled, and the vertex and texture-coordinate arrays,
// the only ones the framework points anywhere.
class ClientStateScope {
 public:
  explicit ClientStateScope(GLbitfield groups);
  ~ClientStateScope();
  ClientStateScope(ClientStateScope const&) = delete;
  ClientStateScope& operator=(ClientStateScope const&) = delete;

 private:
  struct Array {
    GLint size, type, stride;
    GLvoid* pointer;
  };
  static constexpr int kStoreValues = 16;
  static constexpr int kEnabledArrays = 6;

  GLbitfield groups_;
  bool pushed_ = false;
  GLint store_[kStoreValues] = {};
  GLboolean enabled_[kEnabledArrays] = {};
  Array vertex_ = {}, tex_coord_ = {};
};
