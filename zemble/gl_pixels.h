// How many bytes of a script's pixel array OpenGL touches when it unpacks an image from it
// or packs one into it, under the current pixel-store state.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace gl_binding {

enum class PixelTransfer { kPack, kUnpack };

// A width × height × depth image whose pixels are `components` elements of
// `element_bytes` each, up to the end of the last row OpenGL may write, skipped images
// included. 0 for an empty image; SIZE_MAX when the size does not fit.
std::size_t image_bytes(PixelTransfer transfer, GLsizei width, GLsizei height, GLsizei depth,
                        std::size_t element_bytes, std::size_t components);

// A width × height bitmap of one bit a pixel, up to the end of the last row OpenGL may write.
std::size_t bitmap_bytes(PixelTransfer transfer, GLsizei width, GLsizei height);

// The components of a pixel of `format`: 4, the most of any format, for one it does not know.
std::size_t format_components(GLenum format);

// Whether glReadPixels writes anything for `format` with values as floats: every other
// value (a name that is no pixel format, names joined into no format) makes OpenGL
// record its error and write nothing.
bool is_pixel_format(GLenum format);

// The unpack state as OpenGL reports it. Where OpenGL answers no query (between glBegin
// and glEnd) `answered` is false and the values are the defaults: OpenGL then refuses
// every pixel call before it unpacks anything.
struct UnpackState {
  GLint swap_bytes, lsb_first, row_length, skip_rows, skip_pixels, image_height, skip_images, alignment;
  bool answered;
};
UnpackState unpack_state();

// What a pixel-consuming function hands OpenGL from the binding's array: DrawPixels
// floats, `components` a pixel; Bitmap and PolygonStipple one bit a pixel.
enum class PixelKind { kFloats, kBits };
struct PixelImage {
  PixelKind kind;
  GLsizei width, height;
  std::size_t components;  // floats a pixel; 1 for bits
};

// The bytes of the array OpenGL reads for `image` under `state`: up to the last pixel of
// its last row, the skipped rows and pixels before it included. The rest of the last row,
// its padding to the alignment and skipped images (a rectangle has only one image) are not
// read, neither by OpenGL nor by PlainUnpack's copy.
std::size_t unpack_bytes(UnpackState const& state, PixelImage const& image);

// The installed Mesa (22.3 llvmpipe) unpacks soundly only what its initial unpack state
// reads. Under byte swapping with skipped rows or pixels, rows shorter than the image or
// an image height below it, it writes and reads past its own copy of the pixels; colour
// indices it reads as one unbroken run from the first pixel, past the array or its own
// buffers where rows are skipped, apart or padded; a stipple under skipped pixels that
// are not whole bytes it writes one byte past its copy. So for its lifetime a rectangle
// that the unpack state reads otherwise than the initial state would goes to OpenGL as
// the binding's own copy of the pixels the state names (bytes swapped, bits taken in the
// state's order), laid out as the initial state reads it, with OpenGL's unpack state
// initial; the script's state comes back afterwards. Any other rectangle goes to OpenGL
// as it is, under the script's state.
class PlainUnpack {
 public:
  // `data` holds at least unpack_bytes(state, image) bytes.
  PlainUnpack(UnpackState const& state, PixelImage const& image, void const* data);
  ~PlainUnpack();
  PlainUnpack(PlainUnpack const&) = delete;
  PlainUnpack& operator=(PlainUnpack const&) = delete;

  // False when the rectangle cannot be handed over plain (no memory for the copy, or
  // OpenGL kept its unpack state): the state is as it was, and the call must not be made.
  bool ready() const { return ready_; }
  void const* pixels() const { return copy_ ? copy_.get() : data_; }

 private:
  struct Free {
    void operator()(void* p) const { std::free(p); }
  };
  UnpackState state_;
  void const* data_;
  std::unique_ptr<unsigned char[], Free> copy_;
  bool ready_ = true;
};

// The number of `element_bytes` elements that hold `bytes` (a partial element counts);
// SIZE_MAX stays SIZE_MAX, as the saturating sizes above give it for what does not fit.
inline std::size_t elements_for(std::size_t bytes, std::size_t element_bytes) {
  if (bytes == SIZE_MAX) return SIZE_MAX;
  return bytes / element_bytes + (bytes % element_bytes ? 1 : 0);
}

}  // namespace gl_binding
