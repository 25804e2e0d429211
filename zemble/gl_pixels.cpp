// Image sizes under the pixel-store state: the extent from the array's start to the end of
// the last row OpenGL touches, skipped rows, pixels and images included.
#include "zemble/gl_pixels.h"

#include <algorithm>
#include <cstdint>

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

std::size_t non_negative(GLenum pname) {
  GLint value = 0;
  glGetIntegerv(pname, &value);
  return value > 0 ? static_cast<std::size_t>(value) : 0;
}

Layout layout(PixelTransfer transfer) {
  if (transfer == PixelTransfer::kPack)
    return {std::max<std::size_t>(non_negative(GL_PACK_ALIGNMENT), 1), non_negative(GL_PACK_ROW_LENGTH),
            non_negative(GL_PACK_SKIP_ROWS), non_negative(GL_PACK_SKIP_PIXELS),
            non_negative(GL_PACK_IMAGE_HEIGHT), non_negative(GL_PACK_SKIP_IMAGES)};
  return {std::max<std::size_t>(non_negative(GL_UNPACK_ALIGNMENT), 1), non_negative(GL_UNPACK_ROW_LENGTH),
          non_negative(GL_UNPACK_SKIP_ROWS), non_negative(GL_UNPACK_SKIP_PIXELS),
          non_negative(GL_UNPACK_IMAGE_HEIGHT), non_negative(GL_UNPACK_SKIP_IMAGES)};
}

// Rows of `row` bytes: the last row touched ends `last_row` bytes after its start, and
// never before the row's own end (an implementation may move whole rows).
std::size_t extent(std::size_t rows_before_last, std::size_t row, std::size_t last_row) {
  return add(mul(rows_before_last, row), std::max(row, last_row));
}

}  // namespace

std::size_t image_bytes(PixelTransfer transfer, GLsizei width, GLsizei height, GLsizei depth,
                        std::size_t element_bytes, std::size_t components) {
  if (width <= 0 || height <= 0 || depth <= 0) return 0;
  Layout l = layout(transfer);
  std::size_t group = mul(element_bytes, components);
  std::size_t pixels = l.row_length ? l.row_length : static_cast<std::size_t>(width);
  std::size_t row = mul(pixels, group);
  if (element_bytes < l.alignment) row = round_up(row, l.alignment);
  std::size_t image = mul(row, l.image_height ? l.image_height : static_cast<std::size_t>(height));
  std::size_t last_image = mul(add(l.skip_images, static_cast<std::size_t>(depth) - 1), image);
  std::size_t last_row = mul(add(l.skip_pixels, static_cast<std::size_t>(width)), group);
  return add(last_image, extent(add(l.skip_rows, static_cast<std::size_t>(height) - 1), row, last_row));
}

std::size_t bitmap_bytes(PixelTransfer transfer, GLsizei width, GLsizei height) {
  if (width <= 0 || height <= 0) return 0;
  Layout l = layout(transfer);
  std::size_t pixels = l.row_length ? l.row_length : static_cast<std::size_t>(width);
  std::size_t row = round_up((pixels + 7) / 8, l.alignment);
  std::size_t last_row = add(add(l.skip_pixels, static_cast<std::size_t>(width)), 7) / 8;
  return extent(add(l.skip_rows, static_cast<std::size_t>(height) - 1), row, last_row);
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

bool stipple_unpack_corrupts() { return non_negative(GL_UNPACK_SKIP_PIXELS) % 8 != 0; }

bool draw_pixels_unpack_corrupts(GLenum format, GLsizei width) {
  bool colour = is_pixel_format(format) && format != GL_COLOR_INDEX && format != GL_STENCIL_INDEX &&
                format != GL_DEPTH_COMPONENT;
  if (!colour) return false;
  GLint swap = GL_FALSE;
  glGetIntegerv(GL_UNPACK_SWAP_BYTES, &swap);
  std::size_t row_length = non_negative(GL_UNPACK_ROW_LENGTH);
  return swap && row_length > 0 && row_length < static_cast<std::size_t>(std::max(width, 0));
}

}  // namespace gl_binding
