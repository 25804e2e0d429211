// Image decoding of PNG and JPEG files, valid and broken, from fixtures made here.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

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
    EXPECT_EQ(5, image->GetWidth());
    EXPECT_EQ(3, image->GetHeight());
    EXPECT_EQ(8, image->GetInternalWidth());
    EXPECT_EQ(4, image->GetInternalHeight());
    EXPECT_EQ(c.channels * 8, image->GetBitsPerPixel());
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

TEST(ImageLoad, JpegGivesGreyOrRgb) {
  for (int channels : {1, 3}) {
    SCOPED_TRACE(channels);
    // Flat colour survives JPEG compression almost exactly.
    Bytes pixels(static_cast<size_t>(17) * 9 * channels);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = channels == 1 ? 90 : (i % 3 == 0 ? 200 : i % 3 == 1 ? 40 : 120);
    std::unique_ptr<Image> image = load(encodeJpeg(17, 9, channels, pixels));
    ASSERT_TRUE(image);
    EXPECT_EQ(17, image->GetWidth());
    EXPECT_EQ(9, image->GetHeight());
    EXPECT_EQ(32, image->GetInternalWidth());
    EXPECT_EQ(16, image->GetInternalHeight());
    EXPECT_EQ(channels * 8, image->GetBitsPerPixel());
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

TEST(ImageLoad, BrokenFilesGiveNullWithoutCrashing) {
  Bytes png = encodePng(40, 30, PNG_FORMAT_RGBA, pattern(40, 30, 4));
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
      {"jpeg start marker only", cut(jpeg, 3)},
      {"jpeg cut in its header", cut(jpeg, 100)},
      {"jpeg cut in its data", cut(jpeg, jpeg.size() / 2)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(load(c.bytes));
  }
  EXPECT_FALSE(Image::Load(InputStream("/nonexistent/image.png")));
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
