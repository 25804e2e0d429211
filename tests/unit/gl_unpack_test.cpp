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
#include "zemble/gl_pixels.h"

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

// A rectangle and the values the unpack rules read for it: up to its last pixel, with no
// skipped image (a rectangle has one), no rest of the last row and no padding after it.
struct ExactCase {
  char const* unpack;    // PixelStore calls
  int width, height;
  char const* format;
  int values;            // the values read
  char const* elements;  // the elements (from 1) drawn: red, green, blue of each pixel
};

ExactCase const kExactCases[] = {
    {"", 2, 2, "RGBA", 16, "1 2 3, 5 6 7, 9 10 11, 13 14 15"},
    {"gl.PixelStore(" SKIP_IMAGES_NAME ", 1)", 2, 2, "RGBA", 16, "1 2 3, 5 6 7, 9 10 11, 13 14 15"},
    {"gl.PixelStore(" SKIP_IMAGES_NAME ", 2) gl.PixelStore(" IMAGE_HEIGHT_NAME ", 1)", 2, 2, "RGB", 12,
     "1 2 3, 4 5 6, 7 8 9, 10 11 12"},
    {"gl.PixelStore('UNPACK_ROW_LENGTH', 4)", 2, 2, "RGBA", 24, "1 2 3, 5 6 7, 17 18 19, 21 22 23"},
    {"gl.PixelStore('UNPACK_ROW_LENGTH', 4) gl.PixelStore(" SKIP_IMAGES_NAME ", 1)", 2, 2, "RGB", 18,
     "1 2 3, 4 5 6, 13 14 15, 16 17 18"},
    {"gl.PixelStore('UNPACK_ROW_LENGTH', 4) gl.PixelStore('UNPACK_SKIP_ROWS', 1) "
     "gl.PixelStore('UNPACK_SKIP_PIXELS', 1)",
     2, 2, "LUMINANCE", 11, "6 6 6, 7 7 7, 10 10 10, 11 11 11"},
    {"gl.PixelStore('UNPACK_ALIGNMENT', 8)", 1, 3, "LUMINANCE", 5, "1 1 1, 3 3 3, 5 5 5"},
    {"gl.PixelStore('UNPACK_ALIGNMENT', 8)", 1, 2, "RGB", 7, "1 2 3, 5 6 7"},
    {"gl.PixelStore('UNPACK_ROW_LENGTH', 1)", 3, 2, "LUMINANCE", 4, "1 1 1, 2 2 2, 3 3 3, 2 2 2, 3 3 3, 4 4 4"},
    {"gl.PixelStore('UNPACK_SKIP_PIXELS', 2)", 3, 2, "LUMINANCE", 8, "3 3 3, 4 4 4, 5 5 5, 6 6 6, 7 7 7, 8 8 8"},
};

// The elements named by the red, green and blue of the w × h pixels at the window's
// corner, bottom row first (element i is drawn as i / 64).
std::string elements_drawn(int w, int h) {
  std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  std::string out;
  for (size_t i = 0; i < rgba.size(); ++i) {
    if (i % 4 == 3) continue;
    out += (i == 0 ? "" : i % 4 == 0 ? ", " : " ") + std::to_string((rgba[i] * 64 + 127) / 255);
  }
  return out;
}

// A table holding exactly the values read is drawn, under the script's own state or as the
// binding's plain copy (bytes swapped); one value fewer is refused.
TEST_F(GlUnpack, DrawPixelsTakesATableOfExactlyTheValuesRead) {
  for (bool swap : {false, true}) {
    for (ExactCase const& c : kExactCases) {
      std::string state = std::string("gl.PixelStore('UNPACK_SWAP_BYTES', ") + (swap ? "true" : "false") + ") " +
                          c.unpack + " gl.RasterPos(-1, -1) ";
      std::string call = "gl.DrawPixels(" + std::to_string(c.width) + ", " + std::to_string(c.height) + ", '" +
                         c.format + "', ";
      std::string what = std::string(swap ? "swapped " : "") + c.format + " " + c.unpack;
      glClear(GL_COLOR_BUFFER_BIT);
      EXPECT_EQ("NO_ERROR", eval(state + call + numbered_table(c.values, 1.0f / 64, swap) + ") return gl.GetError()"))
          << what;
      EXPECT_EQ(c.elements, elements_drawn(c.width, c.height)) << what;
      EXPECT_EQ(argument_text("DrawPixels"), eval(state + call + numbered_table(c.values - 1, 1.0f / 64, swap) + ")"))
          << what;
      initial_unpack();
    }
  }
}

// A stipple's rows hold exactly the bytes read (its last row ends the table); a column
// fewer is refused. Byte k of the table, counted row by row from 0, is k % 256.
TEST_F(GlUnpack, StipplesTakeATableOfExactlyTheBytesRead) {
  std::string rows = "local function rows(n, columns) local t = {} for r = 1, n do t[r] = {} "
                     "for c = 1, columns do t[r][c] = ((r - 1) * columns + c - 1) % 256 end end return t end "
                     "gl.PixelStore('UNPACK_ROW_LENGTH', 0) gl.PixelStore('UNPACK_SKIP_PIXELS', 0) ";
  std::string stored = " local p = gl.GetPolygonStipple() return gl.GetError(), p[1], p[2], p[3], p[4], p[125], p[126], p[127], p[128]";
  // rows 40 bytes apart, each read from its fifth byte: 31 × 40 + 8 bytes
  std::string apart_40 = rows + "gl.PixelStore('UNPACK_ROW_LENGTH', 320) gl.PixelStore('UNPACK_SKIP_PIXELS', 32) ";
  // rows 64 bytes apart, each read from its 29th byte: 31 × 64 + 32 bytes
  std::string apart_64 = rows + "gl.PixelStore('UNPACK_ROW_LENGTH', 512) gl.PixelStore('UNPACK_SKIP_PIXELS', 224) ";
  std::string skip_image = rows + "gl.PixelStore(" SKIP_IMAGES_NAME ", 1) ";
  std::string const refused = argument_text("PolygonStipple");
  expect_all({
      {apart_40 + "gl.PolygonStipple(rows(32, 39))" + stored, "NO_ERROR 4 5 6 7 220 221 222 223"},
      {apart_40 + "gl.PolygonStipple(rows(32, 38))", refused},
      {apart_64 + "gl.PolygonStipple(rows(63, 32))" + stored, "NO_ERROR 28 29 30 31 220 221 222 223"},
      {apart_64 + "gl.PolygonStipple(rows(62, 32))", refused},
      {skip_image + "gl.PolygonStipple(rows(32, 4))" + stored, "NO_ERROR 0 1 2 3 124 125 126 127"},
      {skip_image + "gl.PolygonStipple(rows(32, 3))", refused},
  });
}

// Bitmap pads a table to the bytes read with zeros: exactly those, no more.
TEST_F(GlUnpack, BitmapsArePaddedToExactlyTheBytesRead) {
  struct {
    gl_binding::UnpackState state;
    int width, height;
    std::size_t bytes;
  } const cases[] = {
      // swap, lsb first, row length, skip rows, skip pixels, image height, skip images, alignment
      {{0, 0, 0, 0, 0, 0, 0, 4, true}, 3, 2, 4 + 1},
      {{0, 0, 0, 0, 0, 0, 1, 4, true}, 3, 2, 4 + 1},
      {{0, 1, 0, 0, 0, 2, 3, 4, true}, 9, 3, 2 * 4 + 2},
      {{0, 0, 40, 0, 3, 0, 0, 4, true}, 2, 2, 8 + 1},
      {{0, 0, 0, 0, 0, 0, 0, 8, true}, 600, 3, 2 * 80 + 75},
      {{0, 0, 1, 0, 0, 0, 0, 4, true}, 16, 2, 4 + 2},
      {{0, 0, 20, 2, 8, 0, 0, 1, true}, 5, 3, 4 * 3 + 2},
  };
  for (auto const& c : cases)
    EXPECT_EQ(c.bytes, gl_binding::unpack_bytes(c.state, {gl_binding::PixelKind::kBits, c.width, c.height, 1}))
        << c.width << " x " << c.height << ", row length " << c.state.row_length << ", alignment " << c.state.alignment;
  // The binding's own copy reads no further: a table of 10 bytes read as 5-pixel rows 8
  // bytes apart, each from its second byte, whose last byte read is the table's last.
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ("NO_ERROR", eval("gl.PixelStore('UNPACK_ROW_LENGTH', 40) gl.PixelStore('UNPACK_SKIP_PIXELS', 8) "
                             "gl.Color(1, 1, 1, 1) gl.RasterPos(-1, -1) "
                             "gl.Bitmap(0, 0, 0, 0, {{0, 248, 0, 0, 0}, {0, 0, 0, 0, 168}}) return gl.GetError()"));
  std::string bits;
  std::vector<int> red = reds(5, 2);
  for (size_t i = 0; i < red.size(); ++i) bits += std::string(i == 5 ? " " : "") + (red[i] > 127 ? "1" : "0");
  EXPECT_EQ("11111 10101", bits);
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
