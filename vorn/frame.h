// Frames: the framework's tree of things that draw. Sizes and positions are in window
// pixels, x to the right and y downwards from the window's top-left corner.
//
// What a frame's Render may assume: the framework has set, just before the call, an
// orthographic projection of the window in pixels (0,0 top-left), an identity model-view
// matrix, the viewport of the whole window, blending on with (SRC_ALPHA,
// ONE_MINUS_SRC_ALPHA), 2D texturing, depth test, alpha test, stencil test, fog,
// lighting, culling and scissoring off, filled polygons, every colour channel written,
// texture unit 0 active with no texture bound and the MODULATE texture environment, no
// shader program, drawing into the back buffer in RENDER mode, no primitive or display
// list open, and the colour opaque white. The tableau sets this before each of its
// children, so whatever one child's Render changes never reaches the next. The parts of
// a multi-part frame and the child of a box draw in the state their parent was given.
// Texts and boxes themselves draw in a flat state of their own (FlatDrawScope) whatever
// else they find, and restore all they change, so a script that draws one itself keeps
// its own transform and state, and the transform alone places them.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "vorn/color.h"

class KeyEvent;

class VornFrame {
 public:
  VornFrame();
  virtual ~VornFrame();

  virtual int GetType() const { return 0; }
  // Draws the frame at its position. Called once per draw of the tree while visible.
  virtual void Render() const = 0;
  virtual bool OnKeyEvent(KeyEvent const& event) { return false; }
  virtual void Think() {}
  // Places the frame: top-left corner (x, y) and the clip rectangle it may draw in.
  virtual void SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2);
  // Computes the frame's own size (through UpdateSize) when it was marked dirty.
  virtual void RecomputeSize() {}

  // Marks the size for recomputation before the next layout.
  void DirtySize() {
    size_dirty_ = true;
    ++dirty_count_;
  }
  // Recomputes the size now if it was marked dirty.
  void EnsureSize();
  void UpdateSize(int width, int height);

  void Hide() { hidden_ = true; }
  void Show() { hidden_ = false; }
  bool IsVisible() const { return !hidden_; }

  int GetX() const { return x_; }
  int GetY() const { return y_; }
  int GetClipX1() const { return clip_x1_; }
  int GetClipY1() const { return clip_y1_; }
  int GetClipX2() const { return clip_x2_; }
  int GetClipY2() const { return clip_y2_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }

  // How many times this frame's size was marked dirty; lets callers see when a change
  // caused a re-measure.
  int GetDirtyCount() const { return dirty_count_; }

 private:
  int x_ = 0, y_ = 0;
  int clip_x1_ = 0, clip_y1_ = 0, clip_x2_ = 0, clip_y2_ = 0;
  int width_ = 0, height_ = 0;
  bool hidden_ = false;
  bool size_dirty_ = true;
  int dirty_count_ = 0;
};

// Resets the OpenGL state a frame's Render may assume (see above) for a window of the
// given size, and remembers the size for PrepareFrameStateAgain. It first ends a display
// list a script left open: left open, the list would take in the framework's own drawing,
// which would then run only when the list is called (in COMPILE mode not at all, the
// window's clear included). The script's own EndList afterwards is an OpenGL error that
// changes nothing; the list holds what the script compiled into it. Then it ends a
// primitive left open, in which OpenGL would refuse every call of the frame, the window's
// clear included, and of the script calls that follow (a texture made in UI_Loop). It also
// draws into the back buffer in the render mode that makes pixels, whatever draw buffer and
// render mode the scripts left.
void PrepareFrameState(int window_width, int window_height);
// The same for the size given last; containers call it before each child they draw.
void PrepareFrameStateAgain();

// A frame that holds at most one child and owns it.
class SingleParentFrame : public VornFrame {
 public:
  explicit SingleParentFrame(VornFrame* child = nullptr);
  ~SingleParentFrame() override;
  // Replaces (and deletes) the current child.
  void SetChild(VornFrame* child);
  VornFrame* GetChild() const { return child_; }
  void Render() const override;
  void SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;
  void RecomputeSize() override;

 private:
  VornFrame* child_ = nullptr;
};

// A box of one colour around its optional child: solid, or a one-pixel outline that adds
// a pixel on every side of the child. With no child the box fills the clip rectangle its
// parent gives it, so a childless box in a tableau covers the tableau.
class SolidBoxFrame : public SingleParentFrame {
 public:
  SolidBoxFrame(VornFrame* child, bool outline, Color const& color);
  void Render() const override;
  void SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;
  void RecomputeSize() override;

 protected:
  // A change of outline_ changes the size: mark it with DirtySize.
  bool outline_;
  Color color_;
};

// A frame made of several owned parts drawn in order; subclasses lay them out.
class MultiParentFrame : public VornFrame {
 public:
  ~MultiParentFrame() override;
  void Render() const override;

 protected:
  void AddPart(VornFrame* part);
  void ClearParts();
  std::list<VornFrame*> const& GetParts() const { return parts_; }

 private:
  std::list<VornFrame*> parts_;
};

// A frame that lays its children out by relative placement and draws them in depth
// order: a larger depth draws on top; equal depths draw in the order they were added.
class TableauFrame : public VornFrame {
 public:
  typedef uint64_t ListId;  // 0 is never a valid handle

  ~TableauFrame() override;

  // Adds `child` so that its point at (justify_x, justify_y) of its own size lies at
  // (x, y) of the tableau's size (0 the left/top edge, 1 the right/bottom edge).
  ListId AddChild(VornFrame* child, float x, float y, float justify_x, float justify_y, int depth);
  // Moves a child to another depth, keeping its placement.
  void MoveChild(ListId id, int depth);
  // Moves a child to another relative position, keeping its justification and depth.
  void MoveChild(ListId id, float x, float y);
  // Takes a child out without deleting it.
  void RemoveChildNoDelete(ListId id);
  // Takes a child out and deletes it.
  void RemoveChild(ListId id);

  void Render() const override;
  void SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;
  bool OnKeyEvent(KeyEvent const& event) override;
  void Think() override;

  size_t GetChildCount() const { return children_.size(); }
  bool HasChild(ListId id) const;
  // The child's placement, for callers that check where a child went.
  bool GetPlacement(ListId id, float* x, float* y, int* depth) const;

 private:
  struct Child {
    ListId id;
    VornFrame* frame;
    float x, y, justify_x, justify_y;
    int depth;
  };
  std::list<Child>::iterator find(ListId id);
  std::list<Child>::const_iterator find(ListId id) const;
  void insertByDepth(Child const& child);

  std::list<Child> children_;  // ascending depth, insertion order within a depth
  ListId next_id_ = 1;
};

// The frame at the root of a window's tree: it fills the window and hands key events
// to its child before any other frame sees them.
class FocusFrame : public SingleParentFrame {
 public:
  explicit FocusFrame(VornFrame* child) : SingleParentFrame(child) {}
};
