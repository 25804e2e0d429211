// PNG decoding through libpng's classic reader, straight from the file, to the values
// the file stores: no gamma or colour conversion. libpng reports errors by a jump back
// to the step that was running; the frames the jump crosses hold only plain C data, and
// the C++ image is allocated between the two jumping steps, never inside one.
#include <png.h>

#include <cstdio>
#include <memory>

#include "vorn/image.h"
#include "vorn/image_decoders.h"
#include "vorn/input_stream.h"

namespace {

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  char message[256] = "";
};

[[noreturn]] void jumpBack(png_structp png, png_const_charp message) {
  PngReader* reader = static_cast<PngReader*>(png_get_error_ptr(png));
  std::snprintf(reader->message, sizeof reader->message, "%s", message);
  png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

void readFromStream(png_structp png, png_bytep out, png_size_t size) {
  InputStream const* stream = static_cast<InputStream const*>(png_get_io_ptr(png));
  if (stream->Read(out, size) != size) png_error(png, stream->IsOk() ? "the file ends early" : "read error");
}

// Eight bits per sample in the file's own channels: palettes become RGB, transparency
// chunks an alpha channel, grey of 1, 2 or 4 bits is scaled up and 16 bits scaled down.
void askForEightBitSamples(png_structp png, png_infop info) {
  png_byte type = png_get_color_type(png, info);
  png_byte depth = png_get_bit_depth(png, info);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_scale_16(png);
  png_set_interlace_handling(png);
}

bool readHeader(PngReader* reader, InputStream const* stream) {
  if (setjmp(png_jmpbuf(reader->png))) return false;
  png_set_read_fn(reader->png, const_cast<InputStream*>(stream), readFromStream);
  png_set_sig_bytes(reader->png, 8);
  png_read_info(reader->png, reader->info);
  askForEightBitSamples(reader->png, reader->info);
  png_read_update_info(reader->png, reader->info);
  return true;
}

bool readRows(PngReader* reader, png_bytepp rows) {
  if (setjmp(png_jmpbuf(reader->png))) return false;
  png_read_image(reader->png, rows);
  return true;
}

Image* decodeStarted(PngReader* reader, std::string* error) {
  // libpng refuses sides over a million pixels, so both fit an int.
  int width = static_cast<int>(png_get_image_width(reader->png, reader->info));
  int height = static_cast<int>(png_get_image_height(reader->png, reader->info));
  std::unique_ptr<Image> image(Image::Allocate(width, height, png_get_channels(reader->png, reader->info)));
  if (!image) {
    *error = "image too large";
    return nullptr;
  }
  std::unique_ptr<png_bytep[]> rows(new png_bytep[height]);
  for (int y = 0; y < height; ++y) rows[y] = image->GetMutableData() + y * image->GetRowBytes();
  if (readRows(reader, rows.get())) return image.release();
  *error = reader->message;
  return nullptr;
}

}  // namespace

namespace vorn_detail {

bool looksLikePng(unsigned char const* data, size_t size) {
  return size >= 8 && png_sig_cmp(const_cast<unsigned char*>(data), 0, 8) == 0;
}

Image* decodePng(InputStream const& stream, std::string* error) {
  PngReader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, jumpBack, ignoreWarning);
  if (reader.png) reader.info = png_create_info_struct(reader.png);
  if (!reader.info) {
    png_destroy_read_struct(&reader.png, nullptr, nullptr);
    *error = "out of memory";
    return nullptr;
  }
  Image* image = nullptr;
  if (readHeader(&reader, &stream))
    image = decodeStarted(&reader, error);
  else
    *error = reader.message;
  png_destroy_read_struct(&reader.png, &reader.info, nullptr);
  return image;
}

}  // namespace vorn_detail
