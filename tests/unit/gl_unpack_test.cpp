// DrawPixels, Bitmap and PolygonStipple under every unpack state: OpenGL takes the pixels
// the state says from the script's array, and neither writes nor reads outside memory.
// The heap check run of these tests catches the driver writing past its own buffers.
#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/unit/gl_fixture.h"

namespace {

class GlUnpack : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, kWidth, kHeight);
    glPixelZoom(1, 1);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void TearDown() override {
    initial_unpack();
    GlTest::TearDown();
  }

  // What the cases set goes back to OpenGL's initial unpack state.
  static void initial_unpack() {
    for (GLenum pname : {GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS,
                         GL_UNPACK_SKIP_PIXELS, GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_IMAGES})
      glPixelStorei(pname, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  }

  // The red values of the w × h pixels at the window's corner, bottom row first.
  static std::vector<int> reds(int w, int h) {
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<int> out;
    for (size_t i = 0; i < rgba.size(); i += 4) out.push_back(rgba[i]);
    return out;
  }
};

// The number whose single-precision bytes, swapped, are those of `value`.
double byte_swapped(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  bits = __builtin_bswap32(bits);
  float swapped;
  std::memcpy(&swapped, &bits, sizeof swapped);
  return swapped;
}

// A Lua table of n values: element i is i × scale, or the number whose bytes swapped are that.
std::string numbered_table(int n, float scale, bool swapped) {
  std::string t = "{";
  char number[64];
  for (int i = 1; i <= n; ++i) {
    float value = static_cast<float>(i) * scale;
    std::snprintf(number, sizeof number, "%.17g,", swapped ? byte_swapped(value) : static_cast<double>(value));
    t += number;
  }
  return t + "}";
}

// The two unpack names that are not in the table, reached as names joined into their values.
#define IMAGE_HEIGHT_NAME "'PROXY_TEXTURE_2D,QUAD_STRIP,LINE_LOOP'"
#define SKIP_IMAGES_NAME "'PROXY_TEXTURE_2D,QUAD_STRIP,TRUE'"

struct UnpackCase {
  char const* unpack;    // PixelStore calls
  char const* elements;  // the elements (from 1) OpenGL takes for a 3 × 2 image of one value a pixel
};

// Read off the unpack rules: rows start ROW_LENGTH (else the width) pixels apart, padded
// to the alignment; SKIP_ROWS rows and SKIP_PIXELS pixels come first; a rectangle has no
// images to skip.
UnpackCase const kFloatCases[] = {
    {"", "1 2 3 4 5 6"},
    {"gl.PixelStore('UNPACK_SKIP_PIXELS', 2)", "3 4 5 6 7 8"},
    {"gl.PixelStore('UNPACK_SKIP_ROWS', 2)", "7 8 9 10 11 12"},
    {"gl.PixelStore('UNPACK_ROW_LENGTH', 5)", "1 2 3 6 7 8"},
    {"gl.PixelStore('UNPACK_ROW_LENGTH', 1)", "1 2 3 2 3 4"},
    {"gl.PixelStore('UNPACK_ROW_LENGTH', 2) gl.PixelStore('UNPACK_SKIP_ROWS', 1) "
     "gl.PixelStore('UNPACK_SKIP_PIXELS', 1)",
     "4 5 6 6 7 8"},
    {"gl.PixelStore('UNPACK_ALIGNMENT', 8)", "1 2 3 5 6 7"},
    {"gl.PixelStore(" IMAGE_HEIGHT_NAME ", 1) gl.PixelStore(" SKIP_IMAGES_NAME ", 2)", "1 2 3 4 5 6"},
    {"gl.PixelStore('UNPACK_LSB_FIRST', true)", "1 2 3 4 5 6"},
};

// Element i of the table drawn is i / 64 (luminance) or the colour index i, whose red the
// map below makes i / 64: the red read back names the element.
std::string elements_read(std::vector<int> const& reds) {
  std::string out;
  for (int red : reds) out += (out.empty() ? "" : " ") + std::to_string((red * 64 + 127) / 255);
  return out;
}

TEST_F(GlUnpack, DrawPixelsTakesThePixelsTheUnpackStateNames) {
  std::string index_map = "local m = {} for i = 1, 64 do m[i] = (i - 1) / 64 end gl.PixelMap('PIXEL_MAP_I_TO_R', m) ";
  for (bool swap : {false, true}) {
    for (char const* format : {"LUMINANCE", "COLOR_INDEX"}) {
      bool index = std::string(format) == "COLOR_INDEX";
      std::string table = numbered_table(40, index ? 1.0f : 1.0f / 64, swap);
      for (UnpackCase const& c : kFloatCases) {
        glClear(GL_COLOR_BUFFER_BIT);
        std::string chunk = (index ? index_map : "") + "gl.PixelStore('UNPACK_SWAP_BYTES', " + (swap ? "true" : "false") +
                            ") " + c.unpack + " gl.RasterPos(-1, -1) gl.DrawPixels(3, 2, '" + format + "', " + table +
                            ") return gl.GetError()";
        EXPECT_EQ("NO_ERROR", eval(chunk)) << chunk;
        EXPECT_EQ(c.elements, elements_read(reds(3, 2))) << format << (swap ? " swapped " : " ") << c.unpack;
        initial_unpack();
      }
    }
  }
  EXPECT_EQ("", eval("gl.PixelMap('PIXEL_MAP_I_TO_R', {0})"));
}

// Swapped pixels under an image height below the height (its name joined from three
// others) once made the driver write past its row copy.
TEST_F(GlUnpack, SwappedPixelsUnderAShortImageHeightDrawRight) {
  char half[64];
  std::snprintf(half, sizeof half, "%.17g", byte_swapped(0.5f));
  EXPECT_EQ("NO_ERROR 1 true", eval("gl.PixelStore('UNPACK_SWAP_BYTES', true) "
                                    "gl.PixelStore(" IMAGE_HEIGHT_NAME ", 1) "
                                    "local t = {} for i = 1, 25200 do t[i] = " + std::string(half) + " end "
                                    "gl.RasterPos(-1, -1) gl.DrawPixels(63, 400, 'BLUE', t) "
                                    "return gl.GetError(), gl.Get(" IMAGE_HEIGHT_NAME "), gl.Get('UNPACK_SWAP_BYTES') == 1"));
  unsigned char blue[4] = {};
  glReadPixels(62, 47, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, blue);
  EXPECT_NEAR(128, blue[2], 1);
  // Inside a primitive OpenGL keeps its unpack state: pixels that cannot be handed over
  // plain there are refused.
  initial_unpack();
  EXPECT_EQ("false INVALID_OPERATION 1", eval("gl.PixelStore('UNPACK_SWAP_BYTES', true) gl.PixelStore(" IMAGE_HEIGHT_NAME ", 1) "
                                              "local t = {} for i = 1, 64 do t[i] = 1 end gl.Begin('POINTS') "
                                              "local ok = pcall(gl.DrawPixels, 16, 4, 'RGBA', t) gl.End() "
                                              "return ok, gl.GetError(), gl.Get('UNPACK_SWAP_BYTES')"));
}

// ... and under many skipped rows, with a table that covers them all, made it read far
// past that copy.
TEST_F(GlUnpack, SwappedPixelsUnderManySkippedRowsDrawRight) {
  char components[128];
  std::snprintf(components, sizeof components, "{%.17g, 0, %.17g, %.17g}", byte_swapped(0.5f), byte_swapped(0.25f),
                byte_swapped(1.0f));
  EXPECT_EQ("NO_ERROR 200000", eval("gl.PixelStore('UNPACK_SWAP_BYTES', true) gl.PixelStore('UNPACK_SKIP_ROWS', 200000) "
                                    "local t, first, rgba = {}, 200000 * 64, " + std::string(components) +
                                    " for i = 1, first do t[i] = 0 end "
                                    "for i = first + 1, first + 256 do t[i] = rgba[(i - 1) % 4 + 1] end "
                                    "gl.RasterPos(-1, -1) gl.DrawPixels(16, 4, 'RGBA', t) "
                                    "return gl.GetError(), gl.Get('UNPACK_SKIP_ROWS')"));
  std::vector<unsigned char> drawn(16 * 4 * 4);
  glReadPixels(0, 0, 16, 4, GL_RGBA, GL_UNSIGNED_BYTE, drawn.data());
  for (size_t i = 0; i < drawn.size(); i += 4) {
    EXPECT_NEAR(128, drawn[i], 1);
    EXPECT_EQ(0, drawn[i + 1]);
    EXPECT_NEAR(64, drawn[i + 2], 1);
  }
}

TEST_F(GlUnpack, StipplesUnderSkippedPixelsAndBitOrderAreStoredAsRead) {
  // Rows of 5 bytes (40 pixels, byte-aligned): r, 0x80, 0xFF, 0x01, 0xE7.
  std::string rows = "local rows = {} for r = 1, 32 do rows[r] = {r, 128, 255, 1, 231} end "
                     "gl.PixelStore('UNPACK_ROW_LENGTH', 40) gl.PixelStore('UNPACK_ALIGNMENT', 1) "
                     "gl.PixelStore('UNPACK_SKIP_PIXELS', 0) gl.PixelStore('UNPACK_LSB_FIRST', false) ";
  std::string stored = " local p = gl.GetPolygonStipple() return gl.GetError(), p[1], p[2], p[3], p[4], p[125], p[126], p[127], p[128]";
  expect_all({
      {rows + "gl.PolygonStipple(rows)" + stored, "NO_ERROR 1 128 255 1 32 128 255 1"},
      {rows + "gl.PixelStore('UNPACK_SKIP_PIXELS', 1) gl.PolygonStipple(rows)" + stored, "NO_ERROR 3 1 254 3 65 1 254 3"},
      {rows + "gl.PixelStore('UNPACK_SKIP_PIXELS', 3) gl.PolygonStipple(rows)" + stored, "NO_ERROR 12 7 248 15 4 7 248 15"},
      {rows + "gl.PixelStore('UNPACK_SKIP_PIXELS', 8) gl.PolygonStipple(rows)" + stored,
       "NO_ERROR 128 255 1 231 128 255 1 231"},
      {rows + "gl.PixelStore('UNPACK_SKIP_PIXELS', 3) gl.PixelStore('UNPACK_LSB_FIRST', true) gl.PolygonStipple(rows)" +
           stored,
       "NO_ERROR 0 15 252 7 32 15 252 7"},
      // compiled into a list, where the driver makes its own copy of the pattern
      {rows + "gl.PixelStore('UNPACK_SKIP_PIXELS', 3) gl.NewList(77, 'COMPILE') gl.PolygonStipple(rows) gl.EndList() "
              "gl.PixelStore('UNPACK_SKIP_PIXELS', 0) gl.PolygonStipple(rows) gl.CallList(77) gl.DeleteLists(77, 1)" +
           stored,
       "NO_ERROR 12 7 248 15 4 7 248 15"},
  });
}

TEST_F(GlUnpack, BitmapsUnderSkipsAndBitOrderDrawTheBitsRead) {
  // Two rows of 8 bytes, an 8-pixel bitmap: OpenGL reads rows of one byte, 4 bytes apart.
  std::string bitmap = " gl.Color(1, 1, 1, 1) gl.RasterPos(-1, -1) "
                       "gl.Bitmap(0, 0, 0, 0, {{15, 0, 0, 0, 170, 0, 0, 0}, {60, 0, 0, 0, 0, 0, 0, 0}})";
  struct {
    char const* unpack;
    char const* bits;
  } const cases[] = {
      {"", "00001111 10101010"},
      {"gl.PixelStore('UNPACK_SKIP_ROWS', 1)", "10101010 00111100"},
      {"gl.PixelStore('UNPACK_SKIP_PIXELS', 3)", "01111000 01010000"},
      {"gl.PixelStore('UNPACK_LSB_FIRST', true)", "11110000 01010101"},
  };
  for (auto const& c : cases) {
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ("", eval(std::string(c.unpack) + bitmap)) << c.unpack;
    std::string bits;
    std::vector<int> red = reds(8, 2);
    for (size_t i = 0; i < red.size(); ++i) bits += std::string(i == 8 ? " " : "") + (red[i] > 127 ? "1" : "0");
    EXPECT_EQ(c.bits, bits) << c.unpack;
    initial_unpack();
  }
}

}  // namespace
