// JPEG decoding through libjpeg. Its errors return here through a jump instead of
// ending the process; the frames the jump crosses hold only plain C data, and the C++
// image is allocated between the two jumping steps, never inside one.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>

#include "vorn/image.h"
#include "vorn/image_decoders.h"

namespace {

struct JpegErrors {
  jpeg_error_mgr manager;  // first, so libjpeg's pointer to it is a pointer to this
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

struct JpegReader {
  jpeg_decompress_struct info;
  JpegErrors errors;
};

[[noreturn]] void jumpBack(j_common_ptr info) {
  JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// libjpeg reports corrupt data it can step over (a bad code, data ending early, a marker
// inside the scan) as messages of level -1 and goes on, filling what it lost with grey.
// Each of them fails the decode; trace messages (level 0 and up) are kept quiet.
void onMessage(j_common_ptr info, int level) {
  if (level < 0) jumpBack(info);
}

void silence(j_common_ptr) {}

void setUpErrors(JpegReader* reader) {
  reader->info.err = jpeg_std_error(&reader->errors.manager);
  reader->errors.manager.error_exit = jumpBack;
  reader->errors.manager.emit_message = onMessage;
  reader->errors.manager.output_message = silence;
  reader->errors.message[0] = '\0';
}

// Reads the header and starts decompression into grey, RGB or CMYK.
bool startJpeg(JpegReader* reader, unsigned char const* data, size_t size) {
  if (setjmp(reader->errors.jump)) return false;
  jpeg_create_decompress(&reader->info);
  jpeg_mem_src(&reader->info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&reader->info, TRUE);
  J_COLOR_SPACE space = reader->info.jpeg_color_space;
  if (space == JCS_CMYK || space == JCS_YCCK)
    reader->info.out_color_space = JCS_CMYK;
  else if (space != JCS_GRAYSCALE)
    reader->info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&reader->info);
  return true;
}

// Decodes every scanline into the buffer, `row_bytes` apart.
bool readJpegRows(JpegReader* reader, unsigned char* pixels, size_t row_bytes) {
  if (setjmp(reader->errors.jump)) return false;
  while (reader->info.output_scanline < reader->info.output_height) {
    JSAMPROW row = pixels + reader->info.output_scanline * row_bytes;
    jpeg_read_scanlines(&reader->info, &row, 1);
  }
  jpeg_finish_decompress(&reader->info);
  return true;
}

// CMYK as Adobe writes it (inverted) becomes RGB in place, row by row.
void cmykToRgb(Image* image, unsigned char const* cmyk_row, int y) {
  unsigned char* out = image->GetMutableData() + y * image->GetRowBytes();
  for (int x = 0; x < image->GetWidth(); ++x) {
    unsigned char const* p = cmyk_row + 4 * x;
    for (int c = 0; c < 3; ++c) out[3 * x + c] = static_cast<unsigned char>(p[c] * p[3] / 255);
  }
}

Image* decodeStarted(JpegReader* reader, std::string* error) {
  jpeg_decompress_struct& info = reader->info;
  bool cmyk = info.out_color_space == JCS_CMYK;
  int channels = cmyk ? 3 : info.output_components;
  std::unique_ptr<Image> image(Image::Allocate(info.output_width, info.output_height, channels));
  if (!image) {
    *error = "image too large";
    return nullptr;
  }
  if (!cmyk) {
    if (readJpegRows(reader, image->GetMutableData(), image->GetRowBytes())) return image.release();
    *error = reader->errors.message;
    return nullptr;
  }
  std::unique_ptr<unsigned char[]> cmyk_pixels(
      new (std::nothrow) unsigned char[size_t(info.output_width) * 4 * info.output_height]);
  if (!cmyk_pixels) {
    *error = "image too large";
    return nullptr;
  }
  size_t cmyk_row_bytes = size_t(info.output_width) * 4;
  if (!readJpegRows(reader, cmyk_pixels.get(), cmyk_row_bytes)) {
    *error = reader->errors.message;
    return nullptr;
  }
  for (int y = 0; y < image->GetHeight(); ++y) cmykToRgb(image.get(), cmyk_pixels.get() + y * cmyk_row_bytes, y);
  return image.release();
}

}  // namespace

namespace vorn_detail {

bool looksLikeJpeg(unsigned char const* data, size_t size) {
  return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

Image* decodeJpeg(unsigned char const* data, size_t size, std::string* error) {
  JpegReader reader;
  std::memset(&reader, 0, sizeof reader);
  setUpErrors(&reader);
  Image* image = nullptr;
  if (startJpeg(&reader, data, size))
    image = decodeStarted(&reader, error);
  else
    *error = reader.errors.message;
  jpeg_destroy_decompress(&reader.info);
  return image;
}

}  // namespace vorn_detail
