// Copies into textures under the script's pixel transfer: read back as glReadPixels gives
// the pixels, uploaded under the default transfer.
#include "zemble/gl_transfer_copy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "vorn/client_state.h"
#include "vorn/stack_scope.h"
#include "vorn/window.h"
#include "zemble/gl_transfer_draw.h"

namespace gl_binding {

namespace {

constexpr GLint kUnanswered = -1;

// Rows are read and uploaded in bands of at most this many pixels, so a large texture
// needs no large buffer.
constexpr std::size_t kBandPixels = 1 << 16;

enum class Texels { kColor, kDepth, kDepthStencil };

Texels texels_of(GLenum target, GLint level) {
  GLint depth = 0, stencil = 0;
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_DEPTH_SIZE, &depth);
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_STENCIL_SIZE, &stencil);
  if (depth <= 0) return Texels::kColor;
  return stencil > 0 ? Texels::kDepthStencil : Texels::kDepth;
}

// One band of pixels as the upload takes it: its format, type and values.
struct Band {
  GLenum format, type;
  std::vector<GLfloat> floats;    // RGBA or depth
  std::vector<GLuint> packed;     // depth and stencil, 24 and 8 bits
};

// Reads the width × height pixels at (x, y) under the current transfer. Colours come back
// clamped to [0, 1], as OpenGL defines them read from a fixed-point buffer.
void read_band(Texels texels, GLint x, GLint y, GLsizei width, GLsizei height, Band& band) {
  std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  switch (texels) {
    case Texels::kColor:
      band.format = GL_RGBA, band.type = GL_FLOAT;
      band.floats.assign(4 * pixels, 0.0f);
      glReadPixels(x, y, width, height, GL_RGBA, GL_FLOAT, band.floats.data());
      for (GLfloat& value : band.floats) value = std::clamp(value, 0.0f, 1.0f);
      return;
    case Texels::kDepth:
      band.format = GL_DEPTH_COMPONENT, band.type = GL_FLOAT;
      band.floats.assign(pixels, 0.0f);
      glReadPixels(x, y, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, band.floats.data());
      return;
    case Texels::kDepthStencil: {
      band.format = GL_DEPTH_STENCIL, band.type = GL_UNSIGNED_INT_24_8;
      band.floats.assign(pixels, 0.0f);
      std::vector<GLubyte> stencil(pixels, 0);
      glReadPixels(x, y, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, band.floats.data());
      glReadPixels(x, y, width, height, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
      band.packed.resize(pixels);
      for (std::size_t i = 0; i < pixels; ++i) {
        auto depth = static_cast<GLuint>(std::clamp(band.floats[i], 0.0f, 1.0f) * 16777215.0f + 0.5f);
        band.packed[i] = depth << 8 | stencil[i];
      }
      return;
    }
  }
}

void const* band_values(Band const& band) {
  return band.type == GL_UNSIGNED_INT_24_8 ? static_cast<void const*>(band.packed.data())
                                            : static_cast<void const*>(band.floats.data());
}

// What glCopyPixels copies for its type, as glReadPixels and glDrawPixels take it.
struct CopiedPixels {
  GLenum type, format, element;
  std::size_t bytes;  // a pixel
};
constexpr CopiedPixels kCopiedPixels[] = {
    {GL_COLOR, GL_RGBA, GL_FLOAT, 4 * sizeof(GLfloat)},
    {GL_DEPTH, GL_DEPTH_COMPONENT, GL_FLOAT, sizeof(GLfloat)},
    {GL_STENCIL, GL_STENCIL_INDEX, GL_FLOAT, sizeof(GLfloat)},
};

CopiedPixels const* copied_pixels(GLenum type) {
  for (CopiedPixels const& c : kCopiedPixels)
    if (c.type == type) return &c;
  return nullptr;
}

// Reads the pixels a copy draws. glReadPixels under the script's transfer gives colours
// and depths as OpenGL defines them; stencil indices are read as they are and shifted,
// offset and mapped here, as this Mesa takes a shift of 32 or more modulo 32.
void read_copied(CopiedPixels const& pixels, GLint x, GLint y, GLsizei width, GLsizei height, void* values) {
  if (pixels.type != GL_STENCIL) {
    glReadPixels(x, y, width, height, pixels.format, pixels.element, values);
    return;
  }
  auto* indices = static_cast<GLfloat*>(values);
  {
    DefaultPixelTransfer transfer;
    glReadPixels(x, y, width, height, GL_STENCIL_INDEX, GL_FLOAT, indices);
  }
  std::vector<GLfloat> mapped =
      mapped_stencil(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), indices);
  std::copy(mapped.begin(), mapped.end(), indices);
}

bool renders() {
  GLint mode = 0;
  glGetIntegerv(GL_RENDER_MODE, &mode);
  return mode == GL_RENDER;
}

// Keeps the raster position (with its validity, colour and distance) on the attribute
// stack while one lives, when asked to: glBitmap moves it by adding in floats, which a
// move back does not undo (40.5 + 2e7 - 2e7 is 40; an infinite move leaves NaN), and the
// pop gives it back bit for bit. This Mesa's pop restores only what it took in while the
// entry was the top of the stack: what changes while a later push lies above it stays, and
// so does a current value it still held back when that later push came (PushAttributes
// takes those in first). So the move comes before any push of the draw's own.
class KeptRasterPosition {
 public:
  explicit KeptRasterPosition(bool keep) : kept_(keep) {
    if (kept_) PushAttributes(GL_CURRENT_BIT);
  }
  ~KeptRasterPosition() {
    if (kept_) glPopAttrib();
  }
  KeptRasterPosition(KeptRasterPosition const&) = delete;
  KeptRasterPosition& operator=(KeptRasterPosition const&) = delete;

 private:
  bool kept_;
};

// The part [from, to) of [start, start + length) that a framebuffer may hold: [0, limit).
bool clip(GLint start, GLsizei length, GLint limit, GLint& from, GLint& to) {
  long long end = static_cast<long long>(start) + length;
  from = std::max(start, 0);
  to = static_cast<GLint>(std::min<long long>(end, limit));
  return from < to;
}

// How far before the window (left of it or below it) a source may start and still go to
// this Mesa's own glCopyPixels with its start where it is. Mesa copies a source that
// starts there and ends inside the window at every zoom; from further off, zoomed (and at
// zoom 1 at some raster positions), it writes outside its memory, as it does for a source
// that reaches far past the window (tools/gl_fuzz/mesa_faults/).
constexpr GLint kNearReach = 16384;

// The largest window this OpenGL draws into (llvmpipe's limit): a copy compiled into a
// list is cut to it, as the window it will read is not known yet.
constexpr GLint kLargestWindow = 16384;

// How many pixels of a source from `start` go to OpenGL's own copy with the start kept
// where it is: up to the end of a framebuffer of `limit`, since what lies past it is
// undefined. At least 1, so that the call draws the same nothing and leaves the same
// tokens in feedback; 1 as well from a start before -kNearReach, whose pixels inside the
// window land so far on (the zoom times more than kNearReach) that they can be drawn
// only by the cut and moved copy of cut_copy, where that can be made.
GLsizei kept_length(GLint start, GLsizei length, GLint limit) {
  if (start < -kNearReach) return 1;
  long long end = std::min<long long>(static_cast<long long>(start) + length, limit);
  return static_cast<GLsizei>(std::max<long long>(end - start, 1));
}

// Runs `draw` for a copy whose first `skipped_x` columns and `skipped_y` rows lay outside
// the window where glCopyPixels puts them: at the raster position moved on by the skipped
// pixels times the zoom, the raster position left as it was. An infinite move puts them
// beyond every window and a NaN one nowhere: nothing is drawn then.
template <class Draw>
void moved_on(GLint skipped_x, GLint skipped_y, Draw draw) {
  GLfloat zoom_x = 1, zoom_y = 1;
  glGetFloatv(GL_ZOOM_X, &zoom_x);
  glGetFloatv(GL_ZOOM_Y, &zoom_y);
  GLfloat dx = skipped_x ? static_cast<GLfloat>(skipped_x) * zoom_x : 0;
  GLfloat dy = skipped_y ? static_cast<GLfloat>(skipped_y) * zoom_y : 0;
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  bool moves = dx != 0 || dy != 0;
  KeptRasterPosition kept(moves);
  if (moves) glBitmap(0, 0, 0, 0, dx, dy, nullptr);
  draw();
}

// Draws the width × height pixels read for a copy, under the default transfer, where
// glCopyPixels puts them (moved_on).
void draw_copied(CopiedPixels const& pixels, GLsizei width, GLsizei height, void const* values, GLint skipped_x,
                 GLint skipped_y) {
  moved_on(skipped_x, skipped_y, [&] {
    DefaultPixelTransfer transfer;
    glDrawPixels(width, height, pixels.format, pixels.element, values);
  });
}

// OpenGL's own copy of the part of the source that the window holds, [x0, x1) × [y0, y1),
// where the whole source would put it. A source that starts within kNearReach of the
// window keeps its start and loses only what lies past the window; one from further off
// is cut at its start too and drawn further on, while the attribute stack has room to keep
// the raster position. On a full stack nothing of such a source is drawn.
void cut_copy(GLint x, GLint y, GLsizei width, GLsizei height, GLenum type, GLint const window[2]) {
  if (x >= -kNearReach && y >= -kNearReach) {
    glCopyPixels(x, y, kept_length(x, width, window[0]), kept_length(y, height, window[1]), type);
    return;
  }
  GLint x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (!clip(x, width, window[0], x0, x1) || !clip(y, height, window[1], y0, y1) || !OnAttributeStack::HasRoom()) {
    glCopyPixels(x, y, 0, 0, type);  // OpenGL's errors for the call, and nothing drawn
    return;
  }
  moved_on(x0 - x, y0 - y, [&] { glCopyPixels(x0, y0, x1 - x0, y1 - y0, type); });
}

}  // namespace

TransferRoute transfer_route() {
  GLint list = kUnanswered;
  glGetIntegerv(GL_LIST_INDEX, &list);
  if (list == kUnanswered) return TransferRoute::kOpenGL;  // OpenGL refuses the copy there
  if (list != 0) return TransferRoute::kRefused;
  return IsDefaultPixelTransfer() ? TransferRoute::kOpenGL : TransferRoute::kThroughClient;
}

void redo_under_transfer(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                         GLsizei width, GLsizei height) {
  if (width <= 0 || height <= 0) return;
  bool one_dimension = target == GL_TEXTURE_1D;
  if (one_dimension) height = 1;
  Texels texels = texels_of(target, level);
  TightPixelStore store;
  GLsizei band_rows = static_cast<GLsizei>(std::max<std::size_t>(1, kBandPixels / static_cast<std::size_t>(width)));
  Band band;
  for (GLsizei row = 0; row < height; row += band_rows) {
    GLsizei rows = std::min(band_rows, height - row);
    read_band(texels, x, y + row, width, rows, band);
    DefaultPixelTransfer transfer;
    if (one_dimension)
      glTexSubImage1D(target, level, xoffset, width, band.format, band.type, band_values(band));
    else
      glTexSubImage2D(target, level, xoffset, yoffset + row, width, rows, band.format, band.type, band_values(band));
  }
  own_calls_failed();  // an upload OpenGL refuses leaves the texels of its own copy
}

void copy_pixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum type) {
  CopiedPixels const* pixels = copied_pixels(type);
  GLint list = kUnanswered;
  glGetIntegerv(GL_LIST_INDEX, &list);
  // Inside a primitive OpenGL refuses the copy; feedback and selection read no pixels.
  if (!pixels || width <= 0 || height <= 0 || list == kUnanswered || (list == 0 && !renders())) {
    glCopyPixels(x, y, width, height, type);
    return;
  }
  if (list != 0) {  // compiled: cut to the largest window it may read when the list runs
    glCopyPixels(x, y, kept_length(x, width, kLargestWindow), kept_length(y, height, kLargestWindow), type);
    return;
  }
  GLint window[2] = {0, 0}, x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  GetCurrentDrawableSize(&window[0], &window[1]);
  std::unique_ptr<unsigned char, void (*)(void*)> values(nullptr, std::free);
  // A source cut at the left or the bottom moves the raster position, which only the
  // attribute stack keeps exactly.
  if (transfer_route() == TransferRoute::kThroughClient && clip(x, width, window[0], x0, x1) &&
      clip(y, height, window[1], y0, y1) && ((x0 == x && y0 == y) || OnAttributeStack::HasRoom()))
    values.reset(static_cast<unsigned char*>(
        std::calloc(static_cast<std::size_t>(x1 - x0) * static_cast<std::size_t>(y1 - y0), pixels->bytes)));
  if (!values) {  // the default transfer, or no room: OpenGL's own copy, cut to the window
    cut_copy(x, y, width, height, type, window);
    return;
  }
  keep_pending_gl_error();
  TightPixelStore store;
  read_copied(*pixels, x0, y0, x1 - x0, y1 - y0, values.get());
  if (script_call_failed()) return;
  draw_copied(*pixels, x1 - x0, y1 - y0, values.get(), x0 - x, y0 - y);
}

}  // namespace gl_binding
