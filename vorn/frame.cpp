// The base frame, the single- and multi-part frames, and the tableau's placement.
#include "vorn/frame.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "vorn/draw_state.h"
#include "vorn/pixels.h"
#include "vorn/primitive.h"

VornFrame::VornFrame() = default;
VornFrame::~VornFrame() = default;

void VornFrame::SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  x_ = x;
  y_ = y;
  clip_x1_ = clip_x1;
  clip_y1_ = clip_y1;
  clip_x2_ = clip_x2;
  clip_y2_ = clip_y2;
}

void VornFrame::EnsureSize() {
  if (!size_dirty_) return;
  size_dirty_ = false;
  RecomputeSize();
}

void VornFrame::UpdateSize(int width, int height) {
  width_ = width;
  height_ = height;
}

namespace {

int prepared_width = 0, prepared_height = 0;

// Along one axis: the point at `relative` of the tableau's `extent` from `origin`, less the
// child's `justify` of its own `size`. A relative place that is not a number or that lands
// beyond the int range puts the child off-screen.
int placeAlong(int origin, int extent, float relative, float justify, int size) {
  return PixelOrOffScreen(static_cast<double>(origin) + std::round(relative * extent - justify * size));
}

void endListLeftOpen() {
  GLint list = 0;  // stays 0 where OpenGL answers no query (inside a primitive)
  glGetIntegerv(GL_LIST_INDEX, &list);
  if (list != 0) glEndList();
}

// Ends a primitive that OpenGL executes, opened by the script's glBegin or by a list it
// called. OpenGL is asked after the list is ended, since a primitive opened while a list
// was compiled in COMPILE_AND_EXECUTE mode answers queries until then and stays open
// after. Only then does glEnd run: with no primitive open it is an error of its own.
void endPrimitiveLeftOpen() {
  if (ExecutingPrimitive()) EndPrimitive();
}

// Selection and feedback rasterise nothing, and leaving them only returns a count that
// nothing reads.
void renderToPixels() {
  GLint mode = GL_RENDER;
  glGetIntegerv(GL_RENDER_MODE, &mode);
  if (mode != GL_RENDER) glRenderMode(GL_RENDER);
}

// The window's back buffer, which is kept and swapped in. A framebuffer object that a
// test draws into keeps its own.
void drawIntoTheBackBuffer() {
  GLint framebuffer = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  if (framebuffer == 0) glDrawBuffer(GL_BACK);
}

}  // namespace

void PrepareFrameState(int window_width, int window_height) {
  endListLeftOpen();
  endPrimitiveLeftOpen();
  renderToPixels();
  drawIntoTheBackBuffer();
  prepared_width = window_width;
  prepared_height = window_height;
  glViewport(0, 0, window_width, window_height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, window_width, window_height, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glUseProgram(0);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_FOG);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);  // the window's clear needs every channel too
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1, 1, 1, 1);
}

void PrepareFrameStateAgain() { PrepareFrameState(prepared_width, prepared_height); }

SingleParentFrame::SingleParentFrame(VornFrame* child) : child_(child) {}

SingleParentFrame::~SingleParentFrame() { delete child_; }

void SingleParentFrame::SetChild(VornFrame* child) {
  if (child == child_) return;
  delete child_;
  child_ = child;
  DirtySize();
}

void SingleParentFrame::Render() const {
  if (child_ && child_->IsVisible()) child_->Render();
}

void SingleParentFrame::SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  VornFrame::SetPosition(x, y, clip_x1, clip_y1, clip_x2, clip_y2);
  if (!child_) return;
  child_->EnsureSize();
  child_->SetPosition(x, y, clip_x1, clip_y1, clip_x2, clip_y2);
}

void SingleParentFrame::RecomputeSize() {
  if (!child_) return;
  child_->EnsureSize();
  UpdateSize(child_->GetWidth(), child_->GetHeight());
}

SolidBoxFrame::SolidBoxFrame(VornFrame* child, bool outline, Color const& color)
    : SingleParentFrame(child), outline_(outline), color_(color) {}

void SolidBoxFrame::RecomputeSize() {
  SingleParentFrame::RecomputeSize();
  if (GetChild() && outline_) UpdateSize(GetWidth() + 2, GetHeight() + 2);
}

void SolidBoxFrame::SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  int inset = outline_ ? 1 : 0;
  SingleParentFrame::SetPosition(x + inset, y + inset, clip_x1, clip_y1, clip_x2, clip_y2);
  VornFrame::SetPosition(x, y, clip_x1, clip_y1, clip_x2, clip_y2);
}

void SolidBoxFrame::Render() const {
  float x1 = static_cast<float>(GetChild() ? GetX() : GetClipX1());
  float y1 = static_cast<float>(GetChild() ? GetY() : GetClipY1());
  float x2 = GetChild() ? x1 + static_cast<float>(GetWidth()) : static_cast<float>(GetClipX2());
  float y2 = GetChild() ? y1 + static_cast<float>(GetHeight()) : static_cast<float>(GetClipY2());
  {
    FlatDrawScope flat;
    glColor4f(color_.r, color_.g, color_.b, color_.a);
    if (outline_) {
      // Four one-pixel strips: rectangles fill pixels exactly where lines may not.
      glRectf(x1, y1, x2, y1 + 1);
      glRectf(x1, y2 - 1, x2, y2);
      glRectf(x1, y1 + 1, x1 + 1, y2 - 1);
      glRectf(x2 - 1, y1 + 1, x2, y2 - 1);
    } else {
      glRectf(x1, y1, x2, y2);
    }
  }
  // The child draws in the state the box was given.
  if (GetChild() && GetChild()->IsVisible()) GetChild()->Render();
}

MultiParentFrame::~MultiParentFrame() { ClearParts(); }

void MultiParentFrame::Render() const {
  for (VornFrame* part : parts_)
    if (part->IsVisible()) part->Render();
}

void MultiParentFrame::AddPart(VornFrame* part) { parts_.push_back(part); }

void MultiParentFrame::ClearParts() {
  for (VornFrame* part : parts_) delete part;
  parts_.clear();
}

TableauFrame::~TableauFrame() {
  for (Child& child : children_) delete child.frame;
}

TableauFrame::ListId TableauFrame::AddChild(VornFrame* child, float x, float y, float justify_x,
                                            float justify_y, int depth) {
  Child entry{next_id_++, child, x, y, justify_x, justify_y, depth};
  insertByDepth(entry);
  return entry.id;
}

void TableauFrame::insertByDepth(Child const& child) {
  auto after = std::find_if(children_.begin(), children_.end(),
                            [&](Child const& other) { return other.depth > child.depth; });
  children_.insert(after, child);
}

std::list<TableauFrame::Child>::iterator TableauFrame::find(ListId id) {
  return std::find_if(children_.begin(), children_.end(), [&](Child const& c) { return c.id == id; });
}

std::list<TableauFrame::Child>::const_iterator TableauFrame::find(ListId id) const {
  return std::find_if(children_.begin(), children_.end(), [&](Child const& c) { return c.id == id; });
}

void TableauFrame::MoveChild(ListId id, int depth) {
  auto it = find(id);
  if (it == children_.end()) return;
  Child moved = *it;
  children_.erase(it);
  moved.depth = depth;
  insertByDepth(moved);
}

void TableauFrame::MoveChild(ListId id, float x, float y) {
  auto it = find(id);
  if (it == children_.end()) return;
  it->x = x;
  it->y = y;
}

void TableauFrame::RemoveChildNoDelete(ListId id) {
  auto it = find(id);
  if (it != children_.end()) children_.erase(it);
}

void TableauFrame::RemoveChild(ListId id) {
  auto it = find(id);
  if (it == children_.end()) return;
  delete it->frame;
  children_.erase(it);
}

bool TableauFrame::HasChild(ListId id) const { return find(id) != children_.end(); }

bool TableauFrame::GetPlacement(ListId id, float* x, float* y, int* depth) const {
  auto it = find(id);
  if (it == children_.end()) return false;
  *x = it->x;
  *y = it->y;
  *depth = it->depth;
  return true;
}

void TableauFrame::Render() const {
  // A child's Render may add or remove children (a script's render callback creating
  // text, or a collection deleting one), so walk a snapshot of handles and look each
  // one up again before drawing it.
  std::vector<ListId> order;
  order.reserve(children_.size());
  for (Child const& child : children_) order.push_back(child.id);
  for (ListId id : order) {
    auto it = find(id);
    if (it == children_.end() || !it->frame->IsVisible()) continue;
    PrepareFrameStateAgain();
    it->frame->Render();
  }
}

void TableauFrame::SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  VornFrame::SetPosition(x, y, clip_x1, clip_y1, clip_x2, clip_y2);
  UpdateSize(clip_x2 - clip_x1, clip_y2 - clip_y1);
  for (Child& child : children_) {
    child.frame->EnsureSize();
    int cx = placeAlong(x, GetWidth(), child.x, child.justify_x, child.frame->GetWidth());
    int cy = placeAlong(y, GetHeight(), child.y, child.justify_y, child.frame->GetHeight());
    child.frame->SetPosition(cx, cy, clip_x1, clip_y1, clip_x2, clip_y2);
  }
}

bool TableauFrame::OnKeyEvent(KeyEvent const& event) {
  for (auto it = children_.rbegin(); it != children_.rend(); ++it)
    if (it->frame->IsVisible() && it->frame->OnKeyEvent(event)) return true;
  return false;
}

void TableauFrame::Think() {
  for (Child& child : children_) child.frame->Think();
}
