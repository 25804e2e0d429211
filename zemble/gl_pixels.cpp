// Image sizes under the pixel-store state: the bytes from the array's start to the last one
// OpenGL reads for a rectangle, or to the end of the last row it may write for an image
// (skipped rows, pixels and, for a packed image, images included); and the plain copies of
// the rectangles the binding hands OpenGL.
#include "zemble/gl_pixels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace gl_binding {

namespace {

// Saturating arithmetic: a size that does not fit becomes SIZE_MAX and stays so.
std::size_t mul(std::size_t a, std::size_t b) {
  std::size_t r;
  return __builtin_mul_overflow(a, b, &r) ? SIZE_MAX : r;
}
std::size_t add(std::size_t a, std::size_t b) {
  std::size_t r;
  return __builtin_add_overflow(a, b, &r) ? SIZE_MAX : r;
}
std::size_t round_up(std::size_t bytes, std::size_t unit) {
  if (unit <= 1) return bytes;
  return mul(bytes / unit + (bytes % unit ? 1 : 0), unit);
}

struct Layout {
  std::size_t alignment, row_length, skip_rows, skip_pixels, image_height, skip_images;
};

std::size_t at_least_zero(GLint value) { return value > 0 ? static_cast<std::size_t>(value) : 0; }
std::size_t non_negative(GLenum pname) {
  GLint value = 0;
  glGetIntegerv(pname, &value);
  return at_least_zero(value);
}

Layout layout(UnpackState const& s) {
  return {std::max<std::size_t>(at_least_zero(s.alignment), 1), at_least_zero(s.row_length),
          at_least_zero(s.skip_rows),   at_least_zero(s.skip_pixels),
          at_least_zero(s.image_height), at_least_zero(s.skip_images)};
}

Layout layout(PixelTransfer transfer) {
  if (transfer == PixelTransfer::kPack)
    return {std::max<std::size_t>(non_negative(GL_PACK_ALIGNMENT), 1), non_negative(GL_PACK_ROW_LENGTH),
            non_negative(GL_PACK_SKIP_ROWS), non_negative(GL_PACK_SKIP_PIXELS),
            non_negative(GL_PACK_IMAGE_HEIGHT), non_negative(GL_PACK_SKIP_IMAGES)};
  return layout(unpack_state());
}

// The bytes from one row's start to the next: `pixels` of `group` bytes, or of one bit
// (group 0), padded to the alignment.
std::size_t row_stride(Layout const& l, std::size_t pixels, std::size_t element_bytes, std::size_t group) {
  if (group == 0) return round_up((pixels + 7) / 8, l.alignment);
  std::size_t row = mul(pixels, group);
  return element_bytes < l.alignment ? round_up(row, l.alignment) : row;
}

// The pixels from one row's start to the next.
std::size_t row_pixels(Layout const& l, GLsizei width) {
  return l.row_length ? l.row_length : static_cast<std::size_t>(width);
}

// Where a width × height rectangle lies in the array: `rows_before_last` rows of `row`
// bytes (the skipped ones and those of the rectangle before its last), then the last row,
// whose `last_row` bytes end with its last pixel. `group` is the bytes of a pixel, 0 for
// one bit.
struct Rectangle {
  std::size_t row, rows_before_last, last_row;
};

Rectangle rectangle(Layout const& l, GLsizei width, GLsizei height, std::size_t element_bytes, std::size_t group) {
  std::size_t w = static_cast<std::size_t>(width);
  std::size_t last_pixels = add(l.skip_pixels, w);
  return {row_stride(l, row_pixels(l, width), element_bytes, group),
          add(l.skip_rows, static_cast<std::size_t>(height) - 1),
          group ? mul(last_pixels, group) : add(last_pixels, 7) / 8};
}

// The bytes OpenGL reads for the rectangle: up to its last pixel. Neither the rest of the
// last row nor its padding to the alignment is read, nor any skipped image, which only a
// three-dimensional image has.
std::size_t read_extent(Rectangle const& r) { return add(mul(r.rows_before_last, r.row), r.last_row); }

// The bytes OpenGL may write for the rectangle: its last row whole as well, since an
// implementation may move whole rows.
std::size_t written_extent(Rectangle const& r) {
  return std::max(read_extent(r), mul(add(r.rows_before_last, 1), r.row));
}

std::size_t image_extent(Layout const& l, GLsizei width, GLsizei height, GLsizei depth, std::size_t element_bytes,
                         std::size_t components) {
  if (width <= 0 || height <= 0 || depth <= 0) return 0;
  std::size_t group = mul(element_bytes, components);
  Rectangle r = rectangle(l, width, height, element_bytes, group);
  std::size_t image = mul(r.row, l.image_height ? l.image_height : static_cast<std::size_t>(height));
  std::size_t last_image = mul(add(l.skip_images, static_cast<std::size_t>(depth) - 1), image);
  return add(last_image, written_extent(r));
}

std::size_t bitmap_extent(Layout const& l, GLsizei width, GLsizei height) {
  if (width <= 0 || height <= 0) return 0;
  return written_extent(rectangle(l, width, height, 1, 0));
}

// OpenGL's initial unpack state, the one under which the pixels are handed over plain.
constexpr UnpackState kInitialUnpack{GL_FALSE, GL_FALSE, 0, 0, 0, 0, 0, 4, true};

struct UnpackParameter {
  GLenum pname;
  GLint UnpackState::*value;
};
constexpr UnpackParameter kUnpackParameters[] = {
    {GL_UNPACK_SWAP_BYTES, &UnpackState::swap_bytes},     {GL_UNPACK_LSB_FIRST, &UnpackState::lsb_first},
    {GL_UNPACK_ROW_LENGTH, &UnpackState::row_length},     {GL_UNPACK_SKIP_ROWS, &UnpackState::skip_rows},
    {GL_UNPACK_SKIP_PIXELS, &UnpackState::skip_pixels},   {GL_UNPACK_IMAGE_HEIGHT, &UnpackState::image_height},
    {GL_UNPACK_SKIP_IMAGES, &UnpackState::skip_images},   {GL_UNPACK_ALIGNMENT, &UnpackState::alignment},
};

bool is_initial(UnpackState const& s) {
  if (!s.answered) return false;
  for (UnpackParameter const& p : kUnpackParameters)
    if (s.*p.value != kInitialUnpack.*p.value) return false;
  return true;
}

void set_unpack(UnpackState const& s) {
  for (UnpackParameter const& p : kUnpackParameters) glPixelStorei(p.pname, s.*p.value);
}

std::size_t group_bytes(PixelImage const& image) {
  return image.kind == PixelKind::kBits ? 0 : mul(sizeof(GLfloat), image.components);
}

std::size_t element_bytes(PixelImage const& image) {
  return image.kind == PixelKind::kBits ? 1 : sizeof(GLfloat);
}

std::size_t row_stride(Layout const& l, PixelImage const& image) {
  return row_stride(l, row_pixels(l, image.width), element_bytes(image), group_bytes(image));
}

// Whether OpenGL reads the same bytes for `image` under `state` as under its initial
// state. Byte swapping changes nothing for bits, nor the bit order for floats; the image
// height and skipped images change nothing for a rectangle read without swapping.
bool reads_as_initial(UnpackState const& state, PixelImage const& image) {
  if (state.skip_rows > 0 || state.skip_pixels > 0) return false;
  if (image.kind == PixelKind::kFloats ? state.swap_bytes : state.lsb_first) return false;
  return row_stride(layout(state), image) == row_stride(layout(kInitialUnpack), image);
}

// The rectangle OpenGL reads from `data` under `from`, laid out as its initial state
// reads it; null when that much memory cannot be had.
unsigned char* floats_as_initial(UnpackState const& from, PixelImage const& image, unsigned char const* data) {
  Layout l = layout(from);
  std::size_t w = static_cast<std::size_t>(image.width), h = static_cast<std::size_t>(image.height);
  std::size_t row = row_stride(l, image), group = group_bytes(image);
  auto* copy = static_cast<unsigned char*>(std::calloc(mul(mul(w, h), group), 1));
  if (!copy) return nullptr;
  unsigned char* out = copy;
  for (std::size_t r = 0; r < h; ++r) {
    unsigned char const* in = data + (l.skip_rows + r) * row + l.skip_pixels * group;
    for (std::size_t i = 0; i < w * image.components; ++i, in += sizeof(GLfloat), out += sizeof(GLfloat)) {
      std::uint32_t bits;
      std::memcpy(&bits, in, sizeof bits);
      if (from.swap_bytes) bits = __builtin_bswap32(bits);
      std::memcpy(out, &bits, sizeof bits);
    }
  }
  return copy;
}

unsigned char* bits_as_initial(UnpackState const& from, PixelImage const& image, unsigned char const* data) {
  Layout l = layout(from);
  std::size_t w = static_cast<std::size_t>(image.width), h = static_cast<std::size_t>(image.height);
  std::size_t row = row_stride(l, image), initial_row = row_stride(layout(kInitialUnpack), image);
  auto* copy = static_cast<unsigned char*>(std::calloc(mul(h, initial_row), 1));
  if (!copy) return nullptr;
  for (std::size_t r = 0; r < h; ++r) {
    unsigned char const* in = data + (l.skip_rows + r) * row;
    unsigned char* out = copy + r * initial_row;
    for (std::size_t p = 0; p < w; ++p) {
      std::size_t bit = l.skip_pixels + p;
      unsigned shift = from.lsb_first ? bit % 8 : 7 - bit % 8;
      if ((in[bit / 8] >> shift) & 1) out[p / 8] |= static_cast<unsigned char>(0x80u >> (p % 8));
    }
  }
  return copy;
}

}  // namespace

std::size_t image_bytes(PixelTransfer transfer, GLsizei width, GLsizei height, GLsizei depth,
                        std::size_t element_bytes, std::size_t components) {
  return image_extent(layout(transfer), width, height, depth, element_bytes, components);
}

std::size_t bitmap_bytes(PixelTransfer transfer, GLsizei width, GLsizei height) {
  return bitmap_extent(layout(transfer), width, height);
}

UnpackState unpack_state() {
  UnpackState s = kInitialUnpack;
  for (UnpackParameter const& p : kUnpackParameters) {
    GLint value = -1;  // OpenGL holds no negative value; one that stays was not answered
    glGetIntegerv(p.pname, &value);
    if (value < 0) {
      UnpackState unanswered = kInitialUnpack;
      unanswered.answered = false;
      return unanswered;
    }
    s.*p.value = value;
  }
  return s;
}

std::size_t unpack_bytes(UnpackState const& state, PixelImage const& image) {
  if (image.width <= 0 || image.height <= 0) return 0;
  return read_extent(rectangle(layout(state), image.width, image.height, element_bytes(image), group_bytes(image)));
}

PlainUnpack::PlainUnpack(UnpackState const& state, PixelImage const& image, void const* data)
    : state_(state), data_(data) {
  if (!state.answered || image.width <= 0 || image.height <= 0 || reads_as_initial(state, image)) return;
  auto const* bytes = static_cast<unsigned char const*>(data);
  copy_.reset(image.kind == PixelKind::kBits ? bits_as_initial(state, image, bytes)
                                             : floats_as_initial(state, image, bytes));
  if (copy_) set_unpack(kInitialUnpack);
  // Between glBegin and glEnd OpenGL may answer queries yet refuse to change the state.
  if (copy_ && !is_initial(unpack_state())) {
    set_unpack(state_);
    copy_.reset();
  }
  ready_ = copy_ != nullptr;
}

PlainUnpack::~PlainUnpack() {
  if (copy_) set_unpack(state_);
}

std::size_t format_components(GLenum format) {
  switch (format) {
    case GL_COLOR_INDEX: case GL_STENCIL_INDEX: case GL_DEPTH_COMPONENT: case GL_RED:
    case GL_GREEN: case GL_BLUE: case GL_ALPHA: case GL_LUMINANCE:
      return 1;
    case GL_LUMINANCE_ALPHA: case GL_RG:
      return 2;
    case GL_RGB: case GL_BGR:
      return 3;
    default:
      return 4;
  }
}

bool is_pixel_format(GLenum format) {
  switch (format) {
    case GL_COLOR_INDEX: case GL_STENCIL_INDEX: case GL_DEPTH_COMPONENT: case GL_RED: case GL_GREEN:
    case GL_BLUE: case GL_ALPHA: case GL_RGB: case GL_RGBA: case GL_LUMINANCE: case GL_LUMINANCE_ALPHA:
    case GL_BGR: case GL_BGRA: case GL_RG: case GL_ABGR_EXT:
      return true;
    default:
      return false;
  }
}

}  // namespace gl_binding
