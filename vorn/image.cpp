// Image loading: picks the decoder by the file's signature and owns the pixel buffer.
#include "vorn/image.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "vorn/image_decoders.h"
#include "vorn/input_stream.h"
#include "vorn/log.h"

namespace {

// Smallest power of two at or above n, starting from 1; 300 gives 512, 256 stays 256, and n of 1
// or less gives 1. Allocate calls it only with sides already capped at kMaxSide, so p stays at
// most 16384.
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
  // Example: 300 by 200 at 3 bytes per pixel pads to 512 by 256, so rows are 1536 bytes and the
  // buffer is 393216 bytes.
  size_t bytes = image->GetRowBytes() * static_cast<size_t>(image->internal_height_);
  // The nothrow form makes a failed allocation give null, so Allocate returns null instead of
  // throwing, and the unique_ptr frees the Image.
  image->pixels_.reset(new (std::nothrow) unsigned char[bytes]);
  if (!image->pixels_) return nullptr;
  image->clearPadding();
  return image.release();
}

void Image::clearPadding() {
  size_t row_bytes = GetRowBytes();
  size_t used_bytes = static_cast<size_t>(width_) * bytes_per_pixel_;
  unsigned char* pixels = pixels_.get();
  // Skipped when the width is already a power of two, since rows then have no right margin.
  if (used_bytes < row_bytes)
    for (int y = 0; y < height_; ++y) std::memset(pixels + y * row_bytes + used_bytes, 0, row_bytes - used_bytes);
  // Zeroes every padding row below the image; the count is zero when the height is already a power
  // of two.
  std::memset(pixels + height_ * row_bytes, 0, (internal_height_ - height_) * row_bytes);
}

Image* Image::Load(InputStream const& stream) {
  unsigned char signature[8];
  // Up to eight bytes; size says how many arrived, so a shorter file fails both signature checks.
  size_t size = stream.Read(signature, sizeof signature);
  if (!stream.IsOk()) return nullptr;
  std::string error;
  Image* image = nullptr;
  if (vorn_detail::looksLikePng(signature, size)) {
    image = vorn_detail::decodePng(stream, &error);
  } else if (vorn_detail::looksLikeJpeg(signature, size)) {
    // The JPEG decoder takes one byte buffer, so the stream's whole data is used, and the stream's
    // state is checked again afterwards.
    std::vector<unsigned char> const& data = stream.GetData();
    if (stream.IsOk())
      image = vorn_detail::decodeJpeg(data.data(), data.size(), &error);
    else
      error = "read error";
  } else {
    error = "neither a PNG nor a JPEG file";
  }
  // Every null result is logged here with the decoder's reason, including a file of unknown type.
  if (!image) LOGF("Cannot load image %s: %s\n", stream.GetPath().c_str(), error.c_str());
  return image;
}
