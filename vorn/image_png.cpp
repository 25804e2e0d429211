// PNG decoding through libpng's simplified reader, which recovers from broken files
// inside libpng itself and reports them as a failed call with a message.
#include <png.h>

#include <cstring>
#include <memory>

#include "vorn/image.h"
#include "vorn/image_decoders.h"

namespace vorn_detail {

bool looksLikePng(unsigned char const* data, size_t size) {
  return size >= 8 && png_sig_cmp(const_cast<unsigned char*>(data), 0, 8) == 0;
}

Image* decodePng(unsigned char const* data, size_t size, std::string* error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data, size)) {
    *error = png.message;
    return nullptr;
  }
  // Keep the file's own channels (grey, grey+alpha, RGB or RGBA) at eight bits each;
  // palettes expand to RGB(A) and 16-bit samples are reduced.
  png.format &= PNG_FORMAT_FLAG_COLOR | PNG_FORMAT_FLAG_ALPHA;
  std::unique_ptr<Image> image(
      Image::Allocate(png.width, png.height, PNG_IMAGE_PIXEL_CHANNELS(png.format)));
  if (!image) {
    *error = "image too large";
    png_image_free(&png);
    return nullptr;
  }
  // The row stride counts components, one byte each here.
  png_int_32 stride = static_cast<png_int_32>(image->GetRowBytes());
  if (!png_image_finish_read(&png, nullptr, image->GetMutableData(), stride, nullptr)) {
    *error = png.message;
    return nullptr;
  }
  return image.release();
}

}  // namespace vorn_detail
