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
// this Mesa's own glCopyPixels with its start where it is, when the attribute stack has no
// room to keep a moved raster position: Mesa copies such a source, ending inside the
// window, at every zoom, at a cost that grows with the whole source.
constexpr GLint kNearReach = 16384;

// A source cut at its start is drawn from a raster position moved on by the skipped pixels
// times the zoom. This Mesa places zoomed pixels as its own copy of the whole source does
// only from a raster position on the same pixel grid (tools/gl_fuzz/mesa_faults/,
// "fraction"), so the cut skips a multiple of the pixels whose zoomed length is whole and
// keeps the rest before the window: up to this many, which bounds what they add to the
// copy's cost. A zoom that would keep more (1.1 is whole only every 2^23 pixels, and this
// Mesa does not place it by OpenGL's rule from any raster position) is cut at the window.
constexpr long long kWholeReach = 1024;

// The fewest source pixels whose length at `zoom` is a whole number of window pixels.
long long whole_step(GLfloat zoom) {
  if (!std::isfinite(zoom) || zoom == 0) return 1;
  int exponent = 0;
  auto units = static_cast<long long>(std::ldexp(std::frexp(std::fabs(zoom), &exponent), 24));
  int fraction_bits = 24 - exponent;  // |zoom| = units / 2^fraction_bits
  for (; fraction_bits > 0 && units % 2 == 0; --fraction_bits) units /= 2;
  return fraction_bits <= 0 ? 1 : fraction_bits < 62 ? 1LL << fraction_bits : kWholeReach + 1;
}

// What a copy hands to OpenGL along one axis: `length` pixels from `from`, `skipped`
// pixels after the script's start.
struct Span {
  GLint from = 0;
  GLsizei length = 0;
  long long skipped = 0;
};

// The span of [start, start + length) that the window holds, cut at its start as far as a
// move of the raster position by the skipped pixels keeps OpenGL's placement (kWholeReach),
// or with its start kept where it is. False when the window holds none of it.
bool cut_span(GLint start, GLsizei length, GLint limit, GLfloat zoom, bool keep_start, Span& span) {
  GLint from = 0, to = 0;
  if (!clip(start, length, limit, from, to)) return false;
  long long before = static_cast<long long>(from) - start;
  long long skipped = keep_start ? 0 : before - before % whole_step(zoom);
  if (before - skipped > kWholeReach && !keep_start) skipped = before;
  span.from = static_cast<GLint>(start + skipped);
  span.length = to - span.from;
  span.skipped = skipped;
  return true;
}

// The zoom, x and y.
void read_zoom(GLfloat zoom[2]) {
  glGetFloatv(GL_ZOOM_X, &zoom[0]);
  glGetFloatv(GL_ZOOM_Y, &zoom[1]);
}

// The spans of a copy's source that the window holds, cut at the start where the moved
// raster position can be kept (the attribute stack has room), else with a start within
// kNearReach of the window kept. False when the window holds none of the source, or it
// could be drawn only from a moved raster position that cannot be kept.
bool cut_source(GLint x, GLint y, GLsizei width, GLsizei height, GLint const window[2], GLfloat const zoom[2],
                Span& sx, Span& sy) {
  for (bool keep_start : {false, true}) {
    if (!cut_span(x, width, window[0], zoom[0], keep_start, sx) ||
        !cut_span(y, height, window[1], zoom[1], keep_start, sy))
      return false;
    if ((sx.skipped == 0 && sy.skipped == 0) || OnAttributeStack::HasRoom()) return true;
    if (x < -kNearReach || y < -kNearReach) return false;
  }
  return true;
}

// Runs `draw` where glCopyPixels puts the spans of a source cut at its start: at the
// raster position moved on by the skipped pixels times the zoom, the raster position left
// as it was. An infinite move puts them beyond every window and a NaN one nowhere: nothing
// is drawn then.
template <class Draw>
void moved_on(Span const& sx, Span const& sy, GLfloat const zoom[2], Draw draw) {
  auto move = [](long long skipped, GLfloat factor) {
    return skipped ? static_cast<GLfloat>(static_cast<long double>(skipped) * factor) : 0.0f;
  };
  GLfloat dx = move(sx.skipped, zoom[0]), dy = move(sy.skipped, zoom[1]);
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  bool moves = dx != 0 || dy != 0;
  KeptRasterPosition kept(moves);
  if (moves) glBitmap(0, 0, 0, 0, dx, dy, nullptr);
  draw();
}

// OpenGL's own copy of the part of the source that the window holds, where the whole
// source puts it (cut_source). With nothing of it to draw, a copy of nothing gives
// OpenGL's errors for the call.
void cut_copy(GLint x, GLint y, GLsizei width, GLsizei height, GLenum type, GLint const window[2],
              GLfloat const zoom[2]) {
  Span sx, sy;
  if (!cut_source(x, y, width, height, window, zoom, sx, sy)) {
    glCopyPixels(x, y, 0, 0, type);
    return;
  }
  moved_on(sx, sy, zoom, [&] { glCopyPixels(sx.from, sy.from, sx.length, sy.length, type); });
}

// Along one axis, the window pixels [first, first + picks.size()) that a zoomed source from
// `start` puts pixels of [from, to) on, and each one's source pixel: by OpenGL's rule, the one
// whose zoomed span from the raster position holds the pixel's centre, a centre on the edge
// of two spans counting for the span to its right (or above it).
struct Picks {
  GLint first = 0;
  std::vector<GLint> picks;
};

Picks zoomed_picks(GLint start, GLint from, GLint to, GLfloat raster, GLfloat zoom, GLint limit) {
  Picks p;
  for (GLint at = 0; at < limit; ++at) {
    double spans = (at + 0.5 - raster) / zoom;
    double picked = static_cast<double>(start) + (zoom > 0 ? std::floor(spans) : std::ceil(spans) - 1);
    if (picked >= from && picked < to) {
      if (p.picks.empty()) p.first = at;
      p.picks.push_back(static_cast<GLint>(picked));
    } else if (!p.picks.empty()) {
      break;
    }
  }
  return p;
}

// The pixels read from [x0, x1) × [y0, y1) as the window's pixels of `px` × `py` take them.
std::vector<unsigned char> picked(unsigned char const* read, GLint x0, GLint x1, GLint y0, Picks const& px,
                                  Picks const& py, std::size_t bytes) {
  std::vector<unsigned char> out(px.picks.size() * py.picks.size() * bytes);
  std::size_t row = static_cast<std::size_t>(x1 - x0) * bytes;
  unsigned char* to = out.data();
  for (GLint y : py.picks)
    for (GLint x : px.picks) {
      std::copy_n(read + static_cast<std::size_t>(y - y0) * row + static_cast<std::size_t>(x - x0) * bytes, bytes, to);
      to += bytes;
    }
  return out;
}

// A copy of the part [x0, x1) × [y0, y1) of a source cut at its start (its start x, y),
// made by the binding: read (under the script's transfer), zoomed here by OpenGL's rule and
// drawn at zoom 1 from the first window pixel it covers. This Mesa's own zoom breaks the
// ties of that rule (every pixel at a zoom of 1/2^k from a whole raster position) one way or
// the other by the source's size and place, so a cut copy drawn by it lands a source pixel
// off. Needs room on the attribute stack; false where the raster position could not be
// moved exactly (one past 2^24, where floats are further apart than a pixel).
bool zoomed_here(CopiedPixels const& pixels, GLint x, GLint y, GLint x0, GLint x1, GLint y0, GLint y1,
                 GLint const window[2], GLfloat const zoom[2]) {
  GLfloat raster[4] = {0, 0, 0, 0};
  GLint valid = GL_FALSE;
  glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
  glGetIntegerv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
  if (!valid || !std::isfinite(zoom[0]) || !std::isfinite(zoom[1]) || zoom[0] == 0 || zoom[1] == 0) return false;
  Picks px = zoomed_picks(x, x0, x1, raster[0], zoom[0], window[0]);
  Picks py = zoomed_picks(y, y0, y1, raster[1], zoom[1], window[1]);
  if (px.picks.empty() || py.picks.empty()) return true;  // nothing lands in the window
  GLfloat dx = static_cast<GLfloat>(px.first) - raster[0], dy = static_cast<GLfloat>(py.first) - raster[1];
  if (raster[0] + dx != static_cast<GLfloat>(px.first) || raster[1] + dy != static_cast<GLfloat>(py.first))
    return false;
  // Only the source pixels picked are read: those of a source zoomed out of the window stay.
  auto narrow = [](Picks const& p, GLint& from, GLint& to) {
    auto [low, high] = std::minmax_element(p.picks.begin(), p.picks.end());
    from = *low, to = *high + 1;
  };
  narrow(px, x0, x1);
  narrow(py, y0, y1);
  std::vector<unsigned char> read(static_cast<std::size_t>(x1 - x0) * static_cast<std::size_t>(y1 - y0) * pixels.bytes);
  keep_pending_gl_error();
  TightPixelStore store;
  read_copied(pixels, x0, y0, x1 - x0, y1 - y0, read.data());
  if (script_call_failed()) return true;
  std::vector<unsigned char> values = picked(read.data(), x0, x1, y0, px, py, pixels.bytes);
  KeptRasterPosition kept(true);
  glBitmap(0, 0, 0, 0, dx, dy, nullptr);
  glPixelZoom(1, 1);
  {
    DefaultPixelTransfer transfer;
    glDrawPixels(static_cast<GLsizei>(px.picks.size()), static_cast<GLsizei>(py.picks.size()), pixels.format,
                 pixels.element, values.data());
  }
  glPixelZoom(zoom[0], zoom[1]);
  return true;
}

// The most pixels a compiled copy keeps from its start: 64 MiB of them as this Mesa holds
// a colour copy.
constexpr long long kCompiledPixels = 1LL << 24;

// How many pixels of a source from `start` a compiled copy keeps: up to the end of the
// window, at least 1, so that the call draws the same nothing and leaves the same tokens
// in feedback.
long long compiled_length(GLint start, GLsizei length, GLint limit) {
  long long end = std::min<long long>(static_cast<long long>(start) + length, limit);
  return std::max<long long>(end - start, 1);
}

// A copy compiled into a list runs at the zoom and the raster position of the list's call,
// which the list cannot read: so it keeps its start, and draws what OpenGL draws at every
// zoom. It is cut at the end of the window it will read, which is the window now: the
// engine's window keeps the size it was made with. A source that starts so far before the
// window that it would keep more than kCompiledPixels keeps 1 pixel, and draws only what
// lies outside the window.
void compile_copy(GLint x, GLint y, GLsizei width, GLsizei height, GLenum type) {
  GLint window[2] = {0, 0};
  GetCurrentDrawableSize(&window[0], &window[1]);
  long long columns = compiled_length(x, width, window[0]), rows = compiled_length(y, height, window[1]);
  if (columns * rows > kCompiledPixels) columns = rows = 1;
  glCopyPixels(x, y, static_cast<GLsizei>(columns), static_cast<GLsizei>(rows), type);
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
  GLint list = kUnanswered;
  glGetIntegerv(GL_LIST_INDEX, &list);
  // Inside a primitive OpenGL refuses the copy; feedback and selection read no pixels.
  if (width <= 0 || height <= 0 || list == kUnanswered || (list == 0 && !renders())) {
    glCopyPixels(x, y, width, height, type);
    return;
  }
  if (list != 0) {
    compile_copy(x, y, width, height, type);
    return;
  }
  GLint window[2] = {0, 0};
  GetCurrentDrawableSize(&window[0], &window[1]);
  GLfloat zoom[2] = {1, 1};
  read_zoom(zoom);
  // Every type OpenGL copies is cut to the window. COLOR, DEPTH and STENCIL, which the
  // binding can read and draw, it copies itself under a transfer, and where the source is
  // cut at its start and zoomed (at a zoom of ±1 no pixel centre lies on an edge).
  CopiedPixels const* pixels = copied_pixels(type);
  bool through_client = pixels && transfer_route() == TransferRoute::kThroughClient;
  bool zoomed = std::fabs(zoom[0]) != 1 || std::fabs(zoom[1]) != 1;
  GLint x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  bool inside = clip(x, width, window[0], x0, x1) && clip(y, height, window[1], y0, y1);
  bool cut_start = x0 != x || y0 != y;
  if (pixels && inside && cut_start && (through_client || zoomed) && OnAttributeStack::HasRoom() &&
      zoomed_here(*pixels, x, y, x0, x1, y0, y1, window, zoom))
    return;
  if (!through_client || !inside || cut_start) {
    cut_copy(x, y, width, height, type, window, zoom);  // OpenGL's own copy, cut to the window
    return;
  }
  std::unique_ptr<unsigned char, void (*)(void*)> values(
      static_cast<unsigned char*>(
          std::calloc(static_cast<std::size_t>(x1 - x0) * static_cast<std::size_t>(y1 - y0), pixels->bytes)),
      std::free);
  if (!values) {
    cut_copy(x, y, width, height, type, window, zoom);
    return;
  }
  keep_pending_gl_error();
  TightPixelStore store;
  read_copied(*pixels, x0, y0, x1 - x0, y1 - y0, values.get());
  if (script_call_failed()) return;
  DefaultPixelTransfer transfer;
  glDrawPixels(x1 - x0, y1 - y0, pixels->format, pixels->element, values.get());
}

}  // namespace gl_binding
