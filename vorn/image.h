// Decoded images: PNG and JPEG files into a pixel buffer padded to power-of-two sizes.
#pragma once

#include <memory>

class InputStream;

class Image {
 public:
  // A new image decoded from the stream's bytes (PNG or JPEG, told apart by their
  // signatures), or null when the bytes are no image this can read. A broken file
  // logs why and gives null.
  static Image* Load(InputStream const& stream);

  // Pixels row by row from the top of the image; a row holds GetInternalWidth() pixels
  // of GetBitsPerPixel() / 8 bytes each. The channels are those of the file: grey,
  // grey and alpha, red green blue, or red green blue alpha, one byte each. The buffer
  // beyond the image's own width and height is zero.
  unsigned char const* GetData() const { return pixels_.get(); }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetInternalWidth() const { return internal_width_; }
  int GetInternalHeight() const { return internal_height_; }
  int GetBitsPerPixel() const { return bytes_per_pixel_ * 8; }
  int GetBytesPerPixel() const { return bytes_per_pixel_; }

  // An image of the given size whose buffer is zero beyond the image's own width and
  // height, or null when the size is empty, larger than the framework handles or the
  // memory is not there. The decoders fill every pixel of the image itself.
  static Image* Allocate(int width, int height, int bytes_per_pixel);
  unsigned char* GetMutableData() { return pixels_.get(); }
  size_t GetRowBytes() const { return static_cast<size_t>(internal_width_) * bytes_per_pixel_; }

  // The largest width or height accepted; larger files are refused before any pixel
  // memory is taken.
  static int const kMaxSide = 16384;

 private:
  Image() = default;
  void clearPadding();
  std::unique_ptr<unsigned char[]> pixels_;
  int width_ = 0, height_ = 0;
  int internal_width_ = 0, internal_height_ = 0;
  int bytes_per_pixel_ = 0;
};
