// Scopes over OpenGL's state stacks for the framework's own, brief state changes. A
// script may leave a stack full, and OpenGL keeps it so across frames: a push then saves
// nothing, and the matching pop takes the script's own top entry.
#pragma once

#include <GL/gl.h>

// Keeps what `Kept` stands for while it lives and gives it back when it ends: on Kept's
// stack while that has room, otherwise by value, restored whole. `Kept` is built from the
// scope's arguments and supplies HasRoom(), Push(), Pop(), Save() and Restore().
template <class Kept>
class StackScope {
 public:
  template <class... Args>
  explicit StackScope(Args... args) : kept_(args...), pushed_(kept_.HasRoom()) {
    if (pushed_)
      kept_.Push();
    else
      kept_.Save();
  }
  ~StackScope() {
    if (pushed_)
      kept_.Pop();
    else
      kept_.Restore();
  }
  StackScope(StackScope const&) = delete;
  StackScope& operator=(StackScope const&) = delete;

 private:
  Kept kept_;
  bool pushed_;
};

// Whether a push on the stack whose depth and limit the two queries name would save
// anything. Inside a primitive that OpenGL executes it answers no query and refuses
// pushes and pops alike, so the stack is taken then: neither changes anything. (Inside one
// opened while a list is compiled, the queries answer.)
bool StackHasRoom(GLenum depth_query, GLenum limit_query);

// The same for the stacks of server state, whose pushes and pops a display list being
// compiled (and not executed) takes in rather than carrying out: the list's own pair then
// keeps the state whenever it runs, however full the stack is now.
bool ServerStackHasRoom(GLenum depth_query, GLenum limit_query);

// glPushAttrib of `groups` that leaves the entries below it as OpenGL defines them. This
// Mesa holds a current value just set (glColor, glTexCoord) back in its vertex buffer, and
// a push of any group that finds one held back loses it for the entry below: that entry's
// pop then keeps the value set after it instead of giving back the one it saved. A query
// of the current colour makes Mesa take in every held-back value first; a glGetError, a
// query of other state or a glPixelTransfer does not.
void PushAttributes(GLbitfield groups);

// The query alone: OpenGL takes in the current values held back.
void TakeInCurrentValues();

// What every keeper of attribute groups shares: the attribute stack's room check and pop.
struct OnAttributeStack {
  static bool HasRoom();
  static void Pop();
};

// The model-view matrix, for a scope that changes it while GL_MODELVIEW is the matrix mode.
class ModelViewMatrix {
 public:
  static bool HasRoom();
  static void Push();
  static void Pop();
  void Save();
  void Restore() const;

 private:
  GLfloat matrix_[16] = {};
};

using ModelViewScope = StackScope<ModelViewMatrix>;
