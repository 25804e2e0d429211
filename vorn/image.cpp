// Image loading: picks the decoder by the file's signature and owns the pixel buffer.
#include "vorn/image.h"

#include <cstring>
#include <new>
#include <string>

#include "vorn/image_decoders.h"
#include "vorn/input_stream.h"
#include "vorn/log.h"

namespace {

int nextPowerOfTwo(int n) {
  int p = 1;
  while (p < n) p *= 2;
  return p;
}

}  // namespace

Image* Image::Allocate(int width, int height, int bytes_per_pixel) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
  if (bytes_per_pixel < 1 || bytes_per_pixel > 4) return nullptr;
  std::unique_ptr<Image> image(new Image);
  image->width_ = width;
  image->height_ = height;
  image->internal_width_ = nextPowerOfTwo(width);
  image->internal_height_ = nextPowerOfTwo(height);
  image->bytes_per_pixel_ = bytes_per_pixel;
  size_t bytes = image->GetRowBytes() * static_cast<size_t>(image->internal_height_);
  image->pixels_.reset(new (std::nothrow) unsigned char[bytes]);
  if (!image->pixels_) return nullptr;
  std::memset(image->pixels_.get(), 0, bytes);
  return image.release();
}

Image* Image::Load(InputStream const& stream) {
  if (!stream.IsOk()) return nullptr;
  unsigned char const* data = stream.GetData().data();
  size_t size = stream.GetData().size();
  std::string error;
  Image* image = nullptr;
  if (vorn_detail::looksLikePng(data, size))
    image = vorn_detail::decodePng(data, size, &error);
  else if (vorn_detail::looksLikeJpeg(data, size))
    image = vorn_detail::decodeJpeg(data, size, &error);
  else
    error = "neither a PNG nor a JPEG file";
  if (!image) LOGF("Cannot load image %s: %s\n", stream.GetPath().c_str(), error.c_str());
  return image;
}
