// Image decoding of PNG and JPEG files, valid and broken, from fixtures made here.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

#include "vorn/image.h"
#include "vorn/input_stream.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A pattern that differs in every channel of every pixel.
Bytes pattern(int width, int height, int channels) {
  Bytes pixels(static_cast<size_t>(width) * height * channels);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7 + 3);
  return pixels;
}

Bytes encodePng(int width, int height, png_uint_32 format, Bytes const& pixels, void const* colormap = nullptr,
                int colormap_entries = 0) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = width;
  png.height = height;
  png.format = format;
  png.colormap_entries = colormap_entries;
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_get_memory_size(png, size, 0, pixels.data(), 0, colormap));
  Bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&png, out.data(), &size, 0, pixels.data(), 0, colormap));
  out.resize(size);
  return out;
}

// A PNG file written here chunk by chunk over zlib, so that a fixture holds exactly the
// header, the chunks and the sample values a case needs. Samples are given at the file's
// own bit depth, pixel by pixel and channel by channel (palette indices for palettes).
struct PngFile {
  int width = 0, height = 0, depth = 8, colour_type = 0;
  bool interlaced = false;
  std::vector<unsigned> samples;
  unsigned gamma = 0;  // a gAMA chunk with this value (100000 is 1.0) when not zero
  Bytes palette;       // PLTE: red, green, blue of each entry
  Bytes alpha;         // tRNS: the alpha of the first palette entries
};

int fileChannels(int colour_type) {
  static int const channels[] = {1, 0, 3, 1, 2, 0, 4};
  return channels[colour_type];
}

void appendBig(Bytes* out, unsigned value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out->push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void appendChunk(Bytes* out, char const* type, Bytes const& data) {
  appendBig(out, static_cast<unsigned>(data.size()), 4);
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out->insert(out->end(), typed.begin(), typed.end());
  appendBig(out, static_cast<unsigned>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))), 4);
}

// One scanline with filter type 0: the pixels x0, x0 + dx, ... of row y, packed
// most significant bits first at depths under eight.
void appendScanline(Bytes* out, PngFile const& file, int y, int x0, int dx) {
  out->push_back(0);
  int channels = fileChannels(file.colour_type);
  int bits = 0;
  unsigned pending = 0;
  for (int x = x0; x < file.width; x += dx)
    for (int c = 0; c < channels; ++c) {
      unsigned sample = file.samples[(static_cast<size_t>(y) * file.width + x) * channels + c];
      if (file.depth >= 8) {
        appendBig(out, sample, file.depth / 8);
        continue;
      }
      pending = pending << file.depth | sample;
      bits += file.depth;
      if (bits == 8) out->push_back(static_cast<unsigned char>(pending)), bits = 0, pending = 0;
    }
  if (bits) out->push_back(static_cast<unsigned char>(pending << (8 - bits)));
}

// The scanlines of the image, or of its seven Adam7 passes when interlaced.
Bytes scanlines(PngFile const& file) {
  struct Pass {
    int x0, y0, dx, dy;
  };
  static Pass const whole[] = {{0, 0, 1, 1}};
  static Pass const adam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                               {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  Bytes out;
  for (Pass const& pass : file.interlaced ? std::vector<Pass>(adam7, adam7 + 7) : std::vector<Pass>(whole, whole + 1)) {
    if (pass.x0 >= file.width) continue;  // a pass with no pixels has no scanlines
    for (int y = pass.y0; y < file.height; y += pass.dy) appendScanline(&out, file, y, pass.x0, pass.dx);
  }
  return out;
}

Bytes writePng(PngFile const& file) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  appendBig(&header, file.width, 4);
  appendBig(&header, file.height, 4);
  header.insert(header.end(), {static_cast<unsigned char>(file.depth), static_cast<unsigned char>(file.colour_type),
                               0, 0, static_cast<unsigned char>(file.interlaced)});
  appendChunk(&out, "IHDR", header);
  if (file.gamma) {
    Bytes gamma;
    appendBig(&gamma, file.gamma, 4);
    appendChunk(&out, "gAMA", gamma);
  }
  if (!file.palette.empty()) appendChunk(&out, "PLTE", file.palette);
  if (!file.alpha.empty()) appendChunk(&out, "tRNS", file.alpha);
  Bytes raw = scanlines(file);
  uLongf size = compressBound(raw.size());
  Bytes packed(size);
  EXPECT_EQ(Z_OK, compress(packed.data(), &size, raw.data(), raw.size()));
  packed.resize(size);
  appendChunk(&out, "IDAT", packed);
  appendChunk(&out, "IEND", {});
  return out;
}

Bytes encodeJpeg(int width, int height, int channels, Bytes const& pixels) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = channels;
  info.in_color_space = channels == 1 ? JCS_GRAYSCALE : channels == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(pixels.data()) + info.next_scanline * width * channels;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// Image::Load reads through InputStream, which reads files: go through a temporary one.
std::unique_ptr<Image> load(Bytes const& bytes) {
  char path[] = "/tmp/image-test-XXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(static_cast<ssize_t>(bytes.size()), write(fd, bytes.data(), bytes.size()));
  close(fd);
  std::unique_ptr<Image> image(Image::Load(InputStream(path)));
  unlink(path);
  return image;
}

void expectPixels(Image const& image, Bytes const& expected, int tolerance) {
  int channels = image.GetBytesPerPixel();
  for (int y = 0; y < image.GetInternalHeight(); ++y)
    for (int x = 0; x < image.GetInternalWidth(); ++x)
      for (int c = 0; c < channels; ++c) {
        int got = image.GetData()[y * image.GetRowBytes() + x * channels + c];
        bool inside = x < image.GetWidth() && y < image.GetHeight();
        int want = inside ? expected[(y * image.GetWidth() + x) * channels + c] : 0;
        ASSERT_NEAR(want, got, inside ? tolerance : 0) << "at " << x << "," << y << " channel " << c;
      }
}

void expectSizes(Image const& image, int width, int height, int internal_width, int internal_height, int channels) {
  EXPECT_EQ(width, image.GetWidth());
  EXPECT_EQ(height, image.GetHeight());
  EXPECT_EQ(internal_width, image.GetInternalWidth());
  EXPECT_EQ(internal_height, image.GetInternalHeight());
  EXPECT_EQ(channels * 8, image.GetBitsPerPixel());
}

TEST(ImageLoad, PngKeepsItsChannelsInAPowerOfTwoBuffer) {
  struct Case {
    png_uint_32 format;
    int channels;
  } const cases[] = {{PNG_FORMAT_GRAY, 1}, {PNG_FORMAT_GA, 2}, {PNG_FORMAT_RGB, 3}, {PNG_FORMAT_RGBA, 4}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.channels);
    Bytes pixels = pattern(5, 3, c.channels);
    std::unique_ptr<Image> image = load(encodePng(5, 3, c.format, pixels));
    ASSERT_TRUE(image);
    expectSizes(*image, 5, 3, 8, 4, c.channels);
    expectPixels(*image, pixels, 0);
  }
}

TEST(ImageLoad, PalettePngBecomesRgb) {
  unsigned char const colormap[] = {10, 20, 30, 200, 100, 50};
  Bytes indices = {0, 1, 1, 0};
  std::unique_ptr<Image> image = load(encodePng(2, 2, PNG_FORMAT_RGB_COLORMAP, indices, colormap, 2));
  ASSERT_TRUE(image);
  EXPECT_EQ(24, image->GetBitsPerPixel());
  expectPixels(*image, {10, 20, 30, 200, 100, 50, 200, 100, 50, 10, 20, 30}, 0);
}

// Samples that differ from pixel to pixel and reach both ends of the depth's range;
// eight-bit samples are the ramp 0, 1, 2, ...
std::vector<unsigned> samplesOf(int count, int depth, unsigned entries = 0) {
  std::vector<unsigned> samples(count);
  unsigned top = (1u << depth) - 1;
  for (int i = 0; i < count; ++i)
    samples[i] = entries ? i % entries : depth == 16 ? (0x8080u + i * 0x0F1Du) & top : i % (top + 1);
  return samples;
}

PngFile pngFile(int depth, int colour_type, bool interlaced, unsigned gamma = 0) {
  PngFile file;
  file.width = 13, file.height = 9, file.depth = depth, file.colour_type = colour_type;
  file.interlaced = interlaced;
  file.samples = samplesOf(file.width * file.height * fileChannels(colour_type), depth);
  file.gamma = gamma;
  return file;
}

PngFile paletteFile() {
  PngFile file = pngFile(4, 3, false);
  file.palette = {0, 0, 0, 255, 0, 0, 1, 2, 3, 0x80, 0x81, 0x82, 250, 251, 252};
  file.alpha = {0, 0x80, 0xFE};  // the last two entries stay opaque
  file.samples = samplesOf(file.width * file.height, 4, 5);
  return file;
}

// The eight-bit values the file stores: samples scaled from their depth to 0..255,
// palette entries with their alpha.
Bytes storedValues(PngFile const& file) {
  Bytes out;
  if (!file.palette.empty()) {
    for (unsigned index : file.samples) {
      out.insert(out.end(), file.palette.begin() + 3 * index, file.palette.begin() + 3 * index + 3);
      out.push_back(index < file.alpha.size() ? file.alpha[index] : 255);
    }
    return out;
  }
  double top = (1u << file.depth) - 1;
  for (unsigned sample : file.samples) out.push_back(static_cast<unsigned char>(std::lround(sample * 255 / top)));
  return out;
}

TEST(ImageLoad, PngGivesTheValuesTheFileStores) {
  struct Case {
    char const* what;
    PngFile file;
    int channels;
  } const cases[] = {
      {"16-bit RGB", pngFile(16, 2, false), 3},
      {"16-bit RGB, interlaced", pngFile(16, 2, true), 3},
      {"16-bit grey without colour chunks", pngFile(16, 0, false), 1},
      {"8-bit grey, gAMA 1.0", pngFile(8, 0, false, 100000), 1},
      {"8-bit RGBA, gAMA 1.0", pngFile(8, 6, false, 100000), 4},
      {"4-bit palette with tRNS", paletteFile(), 4},
      {"1-bit grey", pngFile(1, 0, false), 1},
      {"2-bit grey", pngFile(2, 0, false), 1},
      {"4-bit grey", pngFile(4, 0, false), 1},
      {"2-bit grey, interlaced", pngFile(2, 0, true), 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<Image> image = load(writePng(c.file));
    ASSERT_TRUE(image);
    expectSizes(*image, 13, 9, 16, 16, c.channels);
    expectPixels(*image, storedValues(c.file), 0);
  }
}

TEST(ImageLoad, JpegGivesGreyOrRgb) {
  for (int channels : {1, 3}) {
    SCOPED_TRACE(channels);
    // Flat colour survives JPEG compression almost exactly.
    Bytes pixels(static_cast<size_t>(17) * 9 * channels);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = channels == 1 ? 90 : (i % 3 == 0 ? 200 : i % 3 == 1 ? 40 : 120);
    std::unique_ptr<Image> image = load(encodeJpeg(17, 9, channels, pixels));
    ASSERT_TRUE(image);
    expectSizes(*image, 17, 9, 32, 16, channels);
    expectPixels(*image, pixels, 3);
  }
}

TEST(ImageLoad, CmykJpegBecomesRgb) {
  // Inverted CMYK as Adobe stores it: red is C=255, M=0, Y=0, K=255 here.
  Bytes cmyk;
  for (int i = 0; i < 16 * 8; ++i) cmyk.insert(cmyk.end(), {255, 0, 0, 255});
  std::unique_ptr<Image> image = load(encodeJpeg(16, 8, 4, cmyk));
  ASSERT_TRUE(image);
  EXPECT_EQ(24, image->GetBitsPerPixel());
  Bytes red;
  for (int i = 0; i < 16 * 8; ++i) red.insert(red.end(), {255, 0, 0});
  expectPixels(*image, red, 3);
}

Bytes cut(Bytes bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

Bytes flip(Bytes bytes, size_t at) {
  bytes[at] ^= 0x55;
  return bytes;
}

// A PNG header claiming a huge image, with valid CRCs, so only the size is wrong.
Bytes hugePngHeader() {
  Bytes png = encodePng(1, 1, PNG_FORMAT_RGBA, pattern(1, 1, 4));
  png[16] = 0x00, png[17] = 0x01, png[18] = 0x86, png[19] = 0xA0;  // width 100000
  png[20] = 0x00, png[21] = 0x01, png[22] = 0x86, png[23] = 0xA0;  // height 100000
  uLong crc = crc32(0, png.data() + 12, 17);
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
  return png;
}

PngFile withoutPalette() {
  PngFile file = paletteFile();
  file.palette.clear();
  file.alpha.clear();
  return file;
}

TEST(ImageLoad, BrokenFilesGiveNullWithoutCrashing) {
  Bytes png = encodePng(40, 30, PNG_FORMAT_RGBA, pattern(40, 30, 4));
  Bytes interlaced = writePng(pngFile(16, 2, true));
  Bytes jpeg = encodeJpeg(40, 30, 3, pattern(40, 30, 3));
  struct Case {
    char const* what;
    Bytes bytes;
  } const cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"png signature only", cut(png, 8)},
      {"png cut in its header", cut(png, 20)},
      {"png cut in its data", cut(png, png.size() / 2)},
      {"png corrupt data", flip(png, png.size() / 2)},
      {"png huge header", hugePngHeader()},
      {"png header with a wrong checksum", flip(png, 30)},
      {"png of a bit depth its colour type cannot have", writePng(pngFile(4, 2, false))},
      {"palette png without a palette", writePng(withoutPalette())},
      {"interlaced png cut in its data", cut(interlaced, interlaced.size() - 40)},
      {"jpeg start marker only", cut(jpeg, 3)},
      {"jpeg cut in its header", cut(jpeg, 100)},
      {"jpeg cut in its data", cut(jpeg, jpeg.size() / 2)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(load(c.bytes));
  }
  EXPECT_FALSE(Image::Load(InputStream("/nonexistent/image.png")));
  EXPECT_FALSE(Image::Load(InputStream("/tmp")));
}

// libjpeg steps over damage in the scan and fills the rest with grey; such a file is broken.
TEST(ImageLoad, JpegWithDamagedScanGivesNull) {
  Bytes jpeg = encodeJpeg(64, 64, 3, pattern(64, 64, 3));
  Bytes cut_with_end = cut(jpeg, jpeg.size() / 2);
  cut_with_end.insert(cut_with_end.end(), {0xFF, 0xD9});  // the end-of-image marker
  Bytes extra_bytes = cut(jpeg, jpeg.size() - 2);
  extra_bytes.insert(extra_bytes.end(), 32, 0x55);  // junk between the scan and the end marker
  extra_bytes.insert(extra_bytes.end(), {0xFF, 0xD9});
  EXPECT_TRUE(load(jpeg));
  EXPECT_FALSE(load(cut_with_end));
  EXPECT_FALSE(load(extra_bytes));
}

}  // namespace
