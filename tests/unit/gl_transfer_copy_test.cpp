// Copies of the window's pixels into textures under every kind of pixel transfer: each
// texel holds what OpenGL defines (the pixel with the transfer applied), never bytes of
// the driver's own memory. The heap check run of these tests catches reads outside it.
#include <GL/gl.h>
#include <GL/glext.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/unit/gl_fixture.h"

namespace {

// A pixel transfer as a script sets it, and what it does to a value.
struct Transfer {
  std::string name;
  std::string setup;  // gl calls that set it
  float scale[4] = {1, 1, 1, 1}, bias[4] = {0, 0, 0, 0};
  int map_size = 0;  // the four colour maps: value i of n is 1 - i / (n - 1), or 0.25 for n = 1
  float depth_scale = 1, depth_bias = 0;
  int shift = 0, offset = 0;
  int stencil_map_size = 0;  // the stencil map: value i is 7 i + 3 (within 8 bits)

  float color(float c, int channel) const {
    c = std::clamp(c * scale[channel] + bias[channel], 0.0f, 1.0f);
    if (map_size == 1) return 0.25f;
    if (map_size > 1) return 1.0f - std::lround(c * (map_size - 1)) / static_cast<float>(map_size - 1);
    return c;
  }
  float depth(float d) const { return std::clamp(d * depth_scale + depth_bias, 0.0f, 1.0f); }
  unsigned stencil(unsigned s) const {
    long v = (shift >= 0 ? static_cast<long>(s) << shift : static_cast<long>(s) >> -shift) + offset;
    if (stencil_map_size) v = (7 * (v & (stencil_map_size - 1)) + 3) & 255;
    return static_cast<unsigned>(v & 255);
  }
};

// The gl calls that set the four colour maps, or the stencil map, of n values.
std::string color_maps(int n) {
  std::string values = "{";
  for (int i = 0; i < n; ++i) values += std::to_string(n == 1 ? 0.25 : 1.0 - static_cast<double>(i) / (n - 1)) + ",";
  values += "}";
  std::string calls = "gl.PixelTransfer('MAP_COLOR', true) ";
  for (char const* map : {"R_TO_R", "G_TO_G", "B_TO_B", "A_TO_A"})
    calls += std::string("gl.PixelMap('PIXEL_MAP_") + map + "', " + values + ") ";
  return calls;
}
std::string stencil_map(int n) {
  std::string values = "{";
  for (int i = 0; i < n; ++i) values += std::to_string((7 * i + 3) & 255) + ",";
  return "gl.PixelTransfer('MAP_STENCIL', true) gl.PixelMap('PIXEL_MAP_S_TO_S', " + values + "}) ";
}

std::vector<Transfer> color_transfers() {
  std::vector<Transfer> t;
  // The pointer serves until the next case is added.
  auto add = [&t](std::string const& name, std::string const& setup) {
    t.push_back(Transfer{});
    t.back().name = name;
    t.back().setup = setup;
    return &t.back();
  };
  add("default", "");
  add("RED_BIAS 0.5", "gl.PixelTransfer('RED_BIAS', 0.5)")->bias[0] = 0.5f;
  add("RED_SCALE 0.5", "gl.PixelTransfer('RED_SCALE', 0.5)")->scale[0] = 0.5f;
  add("GREEN_SCALE 2", "gl.PixelTransfer('GREEN_SCALE', 2)")->scale[1] = 2;
  add("BLUE_BIAS -0.25", "gl.PixelTransfer('BLUE_BIAS', -0.25)")->bias[2] = -0.25f;
  add("ALPHA_SCALE 0.5", "gl.PixelTransfer('ALPHA_SCALE', 0.5)")->scale[3] = 0.5f;
  add("ALPHA_BIAS 0.25", "gl.PixelTransfer('ALPHA_BIAS', 0.25)")->bias[3] = 0.25f;
  add("INDEX_SHIFT 1", "gl.PixelTransfer('INDEX_SHIFT', 1)");
  add("INDEX_OFFSET 3", "gl.PixelTransfer('INDEX_OFFSET', 3)");
  add("DEPTH_BIAS 0.25", "gl.PixelTransfer('DEPTH_BIAS', 0.25)");
  add("MAP_STENCIL of 16", stencil_map(16));
  for (int n : {1, 2, 16, 256}) add("MAP_COLOR of " + std::to_string(n), color_maps(n))->map_size = n;
  Transfer* both = add("RED_BIAS 0.5 and MAP_COLOR of 16", "gl.PixelTransfer('RED_BIAS', 0.5) " + color_maps(16));
  both->bias[0] = 0.5f;
  both->map_size = 16;
  return t;
}

std::vector<Transfer> depth_stencil_transfers() {
  std::vector<Transfer> t(7);
  t[0].name = "default", t[0].setup = "";
  t[1].name = "DEPTH_SCALE 0.5", t[1].setup = "gl.PixelTransfer('DEPTH_SCALE', 0.5)", t[1].depth_scale = 0.5f;
  t[2].name = "DEPTH_BIAS 0.25", t[2].setup = "gl.PixelTransfer('DEPTH_BIAS', 0.25)", t[2].depth_bias = 0.25f;
  t[3].name = "INDEX_SHIFT 1", t[3].setup = "gl.PixelTransfer('INDEX_SHIFT', 1)", t[3].shift = 1;
  t[4].name = "INDEX_SHIFT -1", t[4].setup = "gl.PixelTransfer('INDEX_SHIFT', -1)", t[4].shift = -1;
  t[5].name = "INDEX_OFFSET 3", t[5].setup = "gl.PixelTransfer('INDEX_OFFSET', 3)", t[5].offset = 3;
  t[6].name = "MAP_STENCIL of 16 and RED_BIAS", t[6].setup = stencil_map(16) + "gl.PixelTransfer('RED_BIAS', 0.5)";
  t[6].stencil_map_size = 16;
  return t;
}

class GlTransferCopy : public GlTest {
 protected:
  static constexpr int kX = 3, kY = 5, kW = 32, kH = 16;  // the rectangle copied

  void SetUp() override {
    GlTest::SetUp();
    // Whatever earlier tests left in the fragment operations stays out of these copies.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    for (GLenum cap : {GL_STENCIL_TEST, GL_BLEND, GL_ALPHA_TEST, GL_SCISSOR_TEST, GL_COLOR_LOGIC_OP, GL_DEPTH_TEST,
                       GL_TEXTURE_1D, GL_TEXTURE_2D, GL_FOG, GL_LIGHTING, GL_DITHER})
      glDisable(cap);
    glStencilMask(~0u);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glPixelZoom(1, 1);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    glGenTextures(2, textures_);
    glBindTexture(GL_TEXTURE_1D, textures_[0]);
    glBindTexture(GL_TEXTURE_2D, textures_[1]);
    fill_window();
  }
  void TearDown() override {
    eval(kDefaults);
    glDeleteTextures(2, textures_);
    glPopAttrib();
    GlTest::TearDown();
  }

  static constexpr char kDefaults[] =
      "for _, n in ipairs({'RED', 'GREEN', 'BLUE', 'ALPHA', 'DEPTH'}) do "
      "gl.PixelTransfer(n .. '_SCALE', 1) gl.PixelTransfer(n .. '_BIAS', 0) end "
      "gl.PixelTransfer('INDEX_SHIFT', 0) gl.PixelTransfer('INDEX_OFFSET', 0) "
      "gl.PixelTransfer('MAP_COLOR', false) gl.PixelTransfer('MAP_STENCIL', false)";

  // Known colours, depths and stencil values in the whole window, drawn under the default
  // transfer, and read back as the window holds them.
  void fill_window() {
    std::vector<unsigned char> rgba(kWidth * kHeight * 4), stencil(kWidth * kHeight);
    std::vector<float> depth(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        int i = y * kWidth + x;
        // Never a multiple of 17, which the bias and the map of 16 would put halfway between
        // two entries.
        for (int c = 0; c < 4; ++c) {
          int k = (x * 4 + y * 5 + c * 60 + 1) % 255;
          rgba[i * 4 + c] = static_cast<unsigned char>(k % 17 ? k : k + 1);
        }
        depth[i] = static_cast<float>(i) / (kWidth * kHeight);
        stencil[i] = static_cast<unsigned char>(x + 3 * y);
      }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glWindowPos2i(0, 0);
    glDrawPixels(kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Depths drawn are fragments of the raster colour: they leave the colours as they are.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDrawPixels(kWidth, kHeight, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glDisable(GL_DEPTH_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthFunc(GL_LESS);
    glDrawPixels(kWidth, kHeight, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
    colors_.resize(kWidth * kHeight * 4);
    depths_.resize(kWidth * kHeight);
    stencils_.resize(kWidth * kHeight);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_FLOAT, colors_.data());
    glReadPixels(0, 0, kWidth, kHeight, GL_DEPTH_COMPONENT, GL_FLOAT, depths_.data());
    glReadPixels(0, 0, kWidth, kHeight, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencils_.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
  }

  // The texels of a colour texture of `texture_width` that are not what `transfer` makes
  // of the window's pixels copied from (kX, kY) to (xoffset, yoffset), `rows` of them.
  // A texture of another base format keeps some of the components: `kept` is "RGBA", "RGB",
  // "LUMINANCE" (red) or "ALPHA", and the texture gives 0 for the others and 1 for alpha.
  int wrong_colors(GLenum target, Transfer const& t, int texture_width, int xoffset, int yoffset, int rows,
                   std::string const& kept = "RGBA") {
    std::vector<float> texels(static_cast<size_t>(texture_width) * (yoffset + rows) * 4 + 64 * 64 * 4);
    glGetTexImage(target, 0, GL_RGBA, GL_FLOAT, texels.data());
    bool keeps[4] = {kept != "ALPHA", kept == "RGBA" || kept == "RGB", kept == "RGBA" || kept == "RGB",
                     kept == "RGBA" || kept == "ALPHA"};
    int wrong = 0;
    for (int j = 0; j < rows; ++j)
      for (int i = 0; i < kW; ++i)
        for (int c = 0; c < 4; ++c) {
          float got = texels[((j + yoffset) * texture_width + i + xoffset) * 4 + c];
          float want = keeps[c] ? t.color(colors_[((kY + j) * kWidth + kX + i) * 4 + c], c) : c == 3 ? 1 : 0;
          if (!(std::fabs(got - want) <= 1.5f / 255)) ++wrong;
        }
    return wrong;
  }

  // The same for a depth texture, and for a depth and stencil one (24 and 8 bits).
  int wrong_depths(Transfer const& t, int texture_width, int xoffset, int yoffset, bool with_stencil) {
    std::vector<GLuint> texels(static_cast<size_t>(texture_width) * (yoffset + kH) + 64 * 64);
    if (with_stencil)
      glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, texels.data());
    else
      glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, texels.data());
    int wrong = 0;
    for (int j = 0; j < kH; ++j)
      for (int i = 0; i < kW; ++i) {
        GLuint v = texels[(j + yoffset) * texture_width + i + xoffset];
        int from = (kY + j) * kWidth + kX + i;
        float depth = with_stencil ? (v >> 8) / 16777215.0f : static_cast<float>(v / 4294967295.0);
        if (!(std::fabs(depth - t.depth(depths_[from])) <= 1e-4f)) ++wrong;
        if (with_stencil && (v & 255) != t.stencil(stencils_[from])) ++wrong;
      }
    return wrong;
  }

  // Runs the transfer's setup and then `copy`, and sets the default transfer back.
  void copy_under(Transfer const& t, std::string const& copy) {
    EXPECT_EQ("NO_ERROR", eval(t.setup + " " + copy + " return gl.GetError()")) << t.name << ": " << copy;
    eval(kDefaults);
  }

  // A list of its own name: one that GenLists gives past 2^31 (after another test used
  // 2^31) cannot be named to NewList, which takes an int.
  static constexpr char kList[] = "gl.NewList(7, 'COMPILE') ";

  GLuint textures_[2] = {};
  std::vector<float> colors_, depths_;
  std::vector<unsigned char> stencils_;
};

TEST_F(GlTransferCopy, ColourCopiesHoldThePixelsAsTheTransferMakesThem) {
  for (Transfer const& t : color_transfers()) {
    for (std::string format : {"RGBA8", "RGB", "LUMINANCE", "ALPHA"}) {
      copy_under(t, "gl.CopyTexImage(0, '" + format + "', 0, 3, 5, 32, 16)");
      EXPECT_EQ(0, wrong_colors(GL_TEXTURE_2D, t, kW, 0, 0, kH, format == "RGBA8" ? "RGBA" : format))
          << "CopyTexImage 2D into " << format << " under " << t.name;
    }
    // border 1: the image inside the border comes from one pixel in
    copy_under(t, "gl.CopyTexImage(0, 'RGBA8', 1, 2, 4, 34, 18)");
    EXPECT_EQ(0, wrong_colors(GL_TEXTURE_2D, t, kW, 0, 0, kH)) << "CopyTexImage 2D with a border under " << t.name;
    copy_under(t, "gl.CopyTexImage(0, 'RGBA8', 0, 3, 5, 32)");
    EXPECT_EQ(0, wrong_colors(GL_TEXTURE_1D, t, kW, 0, 0, 1)) << "CopyTexImage 1D under " << t.name;

    std::vector<float> zeros(64 * 64 * 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_FLOAT, zeros.data());
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA8, 64, 0, GL_RGBA, GL_FLOAT, zeros.data());
    // level, x, y, xoffset, width, yoffset, height
    copy_under(t, "gl.CopyTexSubImage(0, 3, 5, 2, 32, 7, 16)");
    EXPECT_EQ(0, wrong_colors(GL_TEXTURE_2D, t, 64, 2, 7, kH)) << "CopyTexSubImage 2D under " << t.name;
    copy_under(t, "gl.CopyTexSubImage(0, 3, 5, 2, 32)");
    EXPECT_EQ(0, wrong_colors(GL_TEXTURE_1D, t, 64, 2, 0, 1)) << "CopyTexSubImage 1D under " << t.name;
  }
}

TEST_F(GlTransferCopy, DepthAndStencilCopiesHoldTheValuesAsTheTransferMakesThem) {
  for (Transfer const& t : depth_stencil_transfers()) {
    copy_under(t, "gl.CopyTexImage(0, 'DEPTH_COMPONENT', 0, 3, 5, 32, 16)");
    EXPECT_EQ(0, wrong_depths(t, kW, 0, 0, false)) << "CopyTexImage under " << t.name;
    std::vector<GLuint> zeros(64 * 64);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, 64, 64, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
                 zeros.data());
    copy_under(t, "gl.CopyTexSubImage(0, 3, 5, 4, 32, 6, 16)");
    EXPECT_EQ(0, wrong_depths(t, 64, 4, 6, true)) << "CopyTexSubImage into DEPTH24_STENCIL8 under " << t.name;
  }
}

// CopyPixels draws at the raster position what ReadPixels gives under the transfer: each
// case copies the rectangle at (sx, sy) to the raster position (40, 30), or the part of it
// inside the window (columns from `first` on), and the window's pixels there are checked.
TEST_F(GlTransferCopy, CopyPixelsDrawsThePixelsAsTheTransferMakesThem) {
  struct PixelCopy {
    Transfer transfer;
    char const* type;
    int sx, sy, first;
  };
  std::vector<PixelCopy> cases;
  for (Transfer const& t : color_transfers()) cases.push_back({t, "COLOR", 3, 5, 0});
  for (Transfer const& t : depth_stencil_transfers()) {
    cases.push_back({t, "DEPTH", 3, 5, 0});
    cases.push_back({t, "STENCIL", 3, 5, 0});
  }
  Transfer bias = color_transfers()[1];
  cases.push_back({bias, "COLOR", 30, 20, 0});  // overlapping its destination
  cases.push_back({bias, "COLOR", -4, 5, 4});   // partly left of the window
  constexpr int kCopyW = 16, kCopyH = 8, kToX = 40, kToY = 30;
  GLint alpha_bits = 0;  // a window without alpha reads back alpha 1 wherever it is drawn
  glGetIntegerv(GL_ALPHA_BITS, &alpha_bits);
  for (PixelCopy const& c : cases) {
    glWindowPos2i(kToX, kToY);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    std::string copy = "gl.CopyPixels(" + std::to_string(c.sx) + ", " + std::to_string(c.sy) + ", 16, 8, '" +
                       c.type + "')";
    copy_under(c.transfer, copy);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    std::vector<float> got(kCopyW * kCopyH * 4);
    std::vector<unsigned char> got_stencil(kCopyW * kCopyH);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(kToX, kToY, kCopyW, kCopyH, GL_RGBA, GL_FLOAT, got.data());
    if (c.type[0] == 'D') glReadPixels(kToX, kToY, kCopyW, kCopyH, GL_DEPTH_COMPONENT, GL_FLOAT, got.data());
    glReadPixels(kToX, kToY, kCopyW, kCopyH, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, got_stencil.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    int wrong = 0;
    for (int j = 0; j < kCopyH; ++j)
      for (int i = c.first; i < kCopyW; ++i) {
        int from = (c.sy + j) * kWidth + c.sx + i, to = j * kCopyW + i;
        if (c.type[0] == 'C') {
          for (int k = 0; k < 4; ++k) {
            float want = k == 3 && alpha_bits == 0 ? 1 : c.transfer.color(colors_[from * 4 + k], k);
            if (!(std::fabs(got[to * 4 + k] - want) <= 1.5f / 255)) ++wrong;
          }
        } else if (c.type[0] == 'D') {
          if (!(std::fabs(got[to] - c.transfer.depth(depths_[from])) <= 1e-4f)) ++wrong;
        } else if (got_stencil[to] != c.transfer.stencil(stencils_[from])) {
          ++wrong;
        }
      }
    EXPECT_EQ(0, wrong) << copy << " under " << c.transfer.name;
    fill_window();
  }
}

// CopyPixels never moves the raster position: under a transfer, a copy whose source is
// cut at the left or the bottom of the window draws the rest further on, and the raster
// position comes back bit for bit, its validity included, whatever the zoom (a move there
// and back in floats does not: 40.5 + 2e7 - 2e7 is 40, an infinite move leaves NaN), and
// also when the attribute stack is full.
TEST_F(GlTransferCopy, CopyPixelsLeavesTheRasterPositionAsItWas) {
  struct RasterCase {
    char const* zoom;
    int sx, sy;
    bool full_stack;
  };
  RasterCase const cases[] = {
      {"1e6, 1", -20, 5, false}, {"1, 1e6", 5, -20, false}, {"1/0, 1", 3, 5, false}, {"1/0, 1", -4, 5, false},
      {"-1/0, 1", -4, 5, false}, {"0/0, 1", -4, 5, false}, {"1, 0/0", 5, -4, false},  {"1e6, 1", -20, 5, true},
  };
  for (RasterCase const& c : cases) {
    glWindowPos2f(40.5f, 30.25f);
    GLint depth = 0, max_depth = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    glGetIntegerv(GL_MAX_ATTRIB_STACK_DEPTH, &max_depth);
    for (int d = depth; c.full_stack && d < max_depth; ++d) glPushAttrib(GL_CURRENT_BIT);
    GLfloat before[4], after[4];
    GLint valid_before = -1, valid_after = -1;
    glGetFloatv(GL_CURRENT_RASTER_POSITION, before);
    glGetIntegerv(GL_CURRENT_RASTER_POSITION_VALID, &valid_before);
    std::string copy = "gl.PixelZoom(" + std::string(c.zoom) + ") gl.CopyPixels(" + std::to_string(c.sx) + ", " +
                       std::to_string(c.sy) + ", 32, 32, 'COLOR') gl.PixelZoom(1, 1)";
    copy_under(color_transfers()[1], copy);
    glGetFloatv(GL_CURRENT_RASTER_POSITION, after);
    glGetIntegerv(GL_CURRENT_RASTER_POSITION_VALID, &valid_after);
    for (int d = depth; c.full_stack && d < max_depth; ++d) glPopAttrib();
    EXPECT_EQ(0, std::memcmp(before, after, sizeof before))
        << copy << (c.full_stack ? " on a full attribute stack" : "") << " moved the raster position from "
        << before[0] << ", " << before[1] << ", " << before[2] << ", " << before[3] << " to " << after[0] << ", "
        << after[1] << ", " << after[2] << ", " << after[3];
    EXPECT_EQ(valid_before, valid_after) << copy;
    fill_window();
  }
}

// A copy under a transfer needs memory for the pixels the window holds and no more: with
// the address space limited to what the process maps now and 1 GiB more, a copy of
// 16384 × 16384 pixels under MAP_COLOR (which Mesa's own copy leaves out) still draws the
// window's pixels as the transfer makes them.
TEST_F(GlTransferCopy, CopyPixelsUnderATransferNeedsNoMemoryBeyondTheWindow) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory takes more address space than any limit leaves";
#else
  std::ifstream status("/proc/self/status");
  std::string word;
  unsigned long long mapped_kib = 0;
  while (status >> word)
    if (word == "VmSize:") status >> mapped_kib;
  ASSERT_GT(mapped_kib, 0u);
  rlimit kept{};
  ASSERT_EQ(0, getrlimit(RLIMIT_AS, &kept));
  rlimit limited = kept;
  limited.rlim_cur = std::min<rlim_t>(kept.rlim_max, (mapped_kib << 10) + (1ull << 30));
  std::vector<Transfer> transfers = color_transfers();
  Transfer const& map = *std::find_if(transfers.begin(), transfers.end(),
                                      [](Transfer const& t) { return t.name == "MAP_COLOR of 16"; });
  glWindowPos2i(40, 30);
  ASSERT_EQ(0, setrlimit(RLIMIT_AS, &limited));
  copy_under(map, "gl.CopyPixels(0, 0, 16384, 16384, 'COLOR')");
  ASSERT_EQ(0, setrlimit(RLIMIT_AS, &kept));
  GLint alpha_bits = 0;
  glGetIntegerv(GL_ALPHA_BITS, &alpha_bits);
  std::vector<float> got(4 * 4 * 4);
  glReadPixels(40, 30, 4, 4, GL_RGBA, GL_FLOAT, got.data());
  int wrong = 0;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 4; ++k) {
        float want = k == 3 && alpha_bits == 0 ? 1 : map.color(colors_[(j * kWidth + i) * 4 + k], k);
        if (!(std::fabs(got[(j * 4 + i) * 4 + k] - want) <= 1.5f / 255)) ++wrong;
      }
  EXPECT_EQ(0, wrong) << "of 64 components";
#endif
}

// DrawPixels under each transfer: the pixels drawn at (40, 30) are what the transfer makes
// of the script's values, for colours of several formats and for stencil indices.
TEST_F(GlTransferCopy, DrawPixelsDrawsThePixelsAsTheTransferMakesThem) {
  struct PixelDraw {
    Transfer transfer;
    char const* format;
    int components;
  };
  std::vector<PixelDraw> cases;
  for (Transfer const& t : color_transfers()) {
    cases.push_back({t, "RGBA", 4});
    if (t.map_size == 16) cases.push_back({t, "LUMINANCE", 1});
    if (t.map_size == 16) cases.push_back({t, "RGB", 3});
  }
  for (Transfer const& t : depth_stencil_transfers()) cases.push_back({t, "STENCIL_INDEX", 1});
  constexpr int kDrawW = 16, kDrawH = 8;
  GLint alpha_bits = 0;
  glGetIntegerv(GL_ALPHA_BITS, &alpha_bits);
  // Colour c of pixel i: never a multiple of 17, which the bias and the map of 16 would put
  // halfway between two entries.
  auto value = [](int i, int c) {
    int k = (i * 37 + c * 71) % 255;
    return static_cast<float>(k % 17 ? k : k + 1) / 255.0f;
  };
  for (PixelDraw const& d : cases) {
    bool stencil = d.components == 1 && d.format[0] == 'S';
    std::string table = "{";
    for (int i = 0; i < kDrawW * kDrawH; ++i)
      for (int c = 0; c < d.components; ++c)
        table += stencil ? std::to_string((i * 7) % 256) + "," : std::to_string(value(i, c)) + ",";
    glWindowPos2i(40, 30);
    copy_under(d.transfer, std::string("gl.DrawPixels(16, 8, '") + d.format + "', " + table + "})");
    std::vector<float> got(kDrawW * kDrawH * 4);
    std::vector<unsigned char> got_stencil(kDrawW * kDrawH);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(40, 30, kDrawW, kDrawH, GL_RGBA, GL_FLOAT, got.data());
    glReadPixels(40, 30, kDrawW, kDrawH, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, got_stencil.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    int wrong = 0;
    for (int i = 0; i < kDrawW * kDrawH; ++i) {
      if (stencil) {
        if (got_stencil[i] != d.transfer.stencil(static_cast<unsigned>((i * 7) % 256))) ++wrong;
        continue;
      }
      float rgba[4] = {0, 0, 0, 1};
      if (d.components == 4) for (int c = 0; c < 4; ++c) rgba[c] = value(i, c);
      if (d.components == 3) for (int c = 0; c < 3; ++c) rgba[c] = value(i, c);
      if (d.components == 1) rgba[0] = rgba[1] = rgba[2] = value(i, 0);
      for (int c = 0; c < 4; ++c) {
        float want = c == 3 && alpha_bits == 0 ? 1 : d.transfer.color(rgba[c], c);
        if (!(std::fabs(got[i * 4 + c] - want) <= 1.5f / 255)) ++wrong;
      }
    }
    EXPECT_EQ(0, wrong) << "DrawPixels " << d.format << " under " << d.transfer.name;
  }
}

// Copies of sources that reach far past the window, zoomed, on each path a copy takes: the
// default transfer, a transfer (read and drawn by the binding), a transfer on a full
// attribute stack (OpenGL's own copy) and a list called later, of colours, of depths and
// stencil indices (DEPTH_STENCIL, compared by the stencil indices) and of those drawn as
// colours. This Mesa writes outside its memory for such sources. What lands in the window is what Mesa's own copy of the
// part inside the window draws where the whole source puts it (integer raster positions
// and zooms, which this Mesa draws by OpenGL's rule), or nothing where that part lands
// outside the window. Where those from outside it land is not compared: OpenGL leaves them
// undefined, and this Mesa draws something for them.
TEST_F(GlTransferCopy, SourcesFarPastTheWindowDrawWhatLiesInsideIt) {
  struct FarCopy {
    char const* path;
    int x, y, width, height;  // the script's source, copied to (0, 20)
    float zoom_x, zoom_y;
    int inside[4];   // the part inside the window, copied by Mesa to `to`, or no copy: {0, 0, 0, 0}
    int to[2];
    GLenum type = GL_COLOR;
  };
  constexpr int kMax = 2147483647;
  // DEPTH_STENCIL, and the depth and stencil drawn as colours, have no names of their own
  // in the binding: scripts name them by the attribute bits of the same values.
  constexpr GLenum kDepthStencil = 0x84F9, kDepthStencilToRgba = 0x886E;
  auto type_name = [](GLenum type) -> std::string {
    if (type == kDepthStencil)
      return "HINT_BIT,STENCIL_BUFFER_BIT,FOG_BIT,LIGHTING_BIT,PIXEL_MODE_BIT,POLYGON_STIPPLE_BIT,POLYGON_BIT,CURRENT_BIT";
    if (type == kDepthStencilToRgba)
      return "HINT_BIT,VIEWPORT_BIT,LIGHTING_BIT,PIXEL_MODE_BIT,POLYGON_BIT,LINE_BIT,POINT_BIT";
    return "COLOR";
  };
  FarCopy const cases[] = {
      {"default", 3, 5, kMax, 10, 1.25f, 1, {3, 5, 61, 10}, {0, 20}},
      {"default", 0, 0, kMax, 10, 2, 1, {0, 0, 64, 10}, {0, 20}},
      {"default", 2, -16777116, 10, 16777216, 1, 1.25f, {0, 0, 0, 0}, {0, 0}},
      {"default", -4, 0, kMax, 3, 2, 2, {0, 0, 64, 3}, {8, 20}},
      {"default", -20480, 0, 20480 + 64, 10, 0.0009765625f, 1, {0, 0, 64, 10}, {20, 20}},
      {"default", -16777116, 0, 16777216, 10, 1, 1, {0, 0, 0, 0}, {0, 0}},
      {"transfer", 3, 5, kMax, 10, 2, 1, {3, 5, 61, 10}, {0, 20}},
      {"transfer", 2, -16777116, 10, 16777216, 1, 1.25f, {0, 0, 0, 0}, {0, 0}},
      {"full stack", -4, 5, kMax, 10, 2, 1, {0, 5, 64, 10}, {8, 20}},
      {"full stack", 2, -16777116, 10, 16777216, 1, 1.25f, {0, 0, 0, 0}, {0, 0}},
      {"list", 3, 5, kMax, 10, 2, 1, {3, 5, 61, 10}, {0, 20}},
      {"list", 0, -16777116, 10, 16777216, 1, 1.25f, {0, 0, 0, 0}, {0, 0}},
      {"list", -16777116, 0, 16777216, 10, 1e-30f, 1e-30f, {0, 0, 0, 0}, {0, 0}},
      {"default", 0, 0, kMax, 10, 1.25f, 1, {0, 0, 64, 10}, {0, 20}, kDepthStencil},
      {"default", 2, -16777116, 10, 16777216, 1, 1.25f, {0, 0, 0, 0}, {0, 0}, kDepthStencil},
      {"default", -20480, 0, 20480 + 64, 10, 0.0009765625f, 1, {0, 0, 64, 10}, {20, 20}, kDepthStencil},
      {"transfer", 3, 5, kMax, 10, 2, 1, {3, 5, 61, 10}, {0, 20}, kDepthStencil},
      {"full stack", -4, 5, kMax, 10, 2, 1, {0, 5, 64, 10}, {8, 20}, kDepthStencil},
      {"list", 0, 0, kMax, 10, 1.25f, 1, {0, 0, 64, 10}, {0, 20}, kDepthStencil},
      {"list", 0, -16777116, 10, 16777216, 1, 1.25f, {0, 0, 0, 0}, {0, 0}, kDepthStencil},
      {"default", 0, 0, kMax, 10, 1.25f, 1, {0, 0, 64, 10}, {0, 20}, kDepthStencilToRgba},
      {"list", 0, 0, kMax, 10, 1.25f, 1, {0, 0, 64, 10}, {0, 20}, kDepthStencilToRgba},
  };
  // The window's colours, or for DEPTH_STENCIL its stencil indices (each as 4 bytes).
  auto window = [](GLenum type) {
    std::vector<unsigned char> rgba(kWidth * kHeight * 4);
    if (type != kDepthStencil) {
      glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
      return rgba;
    }
    std::vector<unsigned char> stencil(kWidth * kHeight);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (std::size_t i = 0; i < stencil.size(); ++i) rgba[i * 4] = stencil[i];
    return rgba;
  };
  for (FarCopy const& c : cases) {
    std::string path = c.path;
    bool transfer = path != "default" && path != "list";
    std::string copy = "gl.CopyPixels(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " +
                       std::to_string(c.width) + ", " + std::to_string(c.height) + ", '" + type_name(c.type) + "')";
    std::string zoom = "gl.PixelZoom(" + std::to_string(c.zoom_x) + ", " + std::to_string(c.zoom_y) + ") ";
    std::string chunk = (transfer ? "gl.PixelTransfer('RED_BIAS', 0.25) " : "") + zoom + copy;
    if (path == "list")
      chunk = kList + copy + " gl.EndList() " + zoom + "gl.CallList(7) gl.DeleteLists(7, 1)";
    GLint depth = 0, max_depth = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    glGetIntegerv(GL_MAX_ATTRIB_STACK_DEPTH, &max_depth);
    for (int d = depth; path == "full stack" && d < max_depth; ++d) glPushAttrib(GL_CURRENT_BIT);
    glWindowPos2i(0, 20);
    EXPECT_EQ("NO_ERROR", eval(chunk + " gl.PixelZoom(1, 1) return gl.GetError()")) << path << ": " << copy;
    for (int d = depth; path == "full stack" && d < max_depth; ++d) glPopAttrib();
    eval(kDefaults);
    std::vector<unsigned char> got = window(c.type);
    fill_window();
    if (c.inside[2] > 0) {
      if (transfer) glPixelTransferf(GL_RED_BIAS, 0.25f);
      glPixelZoom(c.zoom_x, c.zoom_y);
      glWindowPos2i(c.to[0], c.to[1]);
      glCopyPixels(c.inside[0], c.inside[1], c.inside[2], c.inside[3], c.type);
      glPixelZoom(1, 1);
      glPixelTransferf(GL_RED_BIAS, 0);
    }
    std::vector<unsigned char> want = window(c.type);
    // Only where the pixels from inside the window land: those from outside it are undefined.
    int wrong = 0;
    for (int y = c.to[1]; y < std::min<float>(kHeight, c.to[1] + c.inside[3] * c.zoom_y); ++y)
      for (int x = c.to[0]; x < std::min<float>(kWidth, c.to[0] + c.inside[2] * c.zoom_x); ++x)
        for (int k = 0; k < 4; ++k) {
          std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 4 + k;
          wrong += std::abs(got[i] - want[i]) > 1;
        }
    EXPECT_EQ(0, wrong) << path << ": " << zoom << copy << " at (0, 20)";
    fill_window();
  }
}

// OpenGL's zoom rule along one axis: the source pixel (from 0) whose zoomed span from the
// raster position holds the pixel centre `at`, a centre on the edge of two spans counting
// for the span to its right (or above it), or -1 outside the `length` pixels.
long zoomed_from(double at, double raster, double zoom, long length) {
  double spans = (at + 0.5 - raster) / zoom;
  long i = static_cast<long>(zoom > 0 ? std::floor(spans) : std::ceil(spans) - 1);
  return i >= 0 && i < length ? i : -1;
}

// Sources that start far before the window, zoomed by ±1/1024 or ±1/64 along one axis,
// drawn from whole-number raster positions, where every pixel centre lies on the edge of two
// zoomed source pixels. Copied directly and under a transfer, each window pixel whose
// source pixel lies inside the window holds that pixel as OpenGL's rule picks it: this
// Mesa, given the source cut at its start, breaks the ties either way, and from a raster
// position moved by 16385 / 1024 to 16.0009765625 draws the neighbouring source pixel.
// Compiled into a list and called later, those pixels hold what Mesa's own copy of the
// source draws, made at the call (the list cannot know the zoom to cut by); a compiled copy
// from past 16384 before the window drew nothing.
TEST_F(GlTransferCopy, CutSourcesLandWhereOpenGLsZoomRulePutsThem) {
  struct RuleCopy {
    bool along_x;
    int start;   // of the source along that axis, which reaches the window's far side
    float zoom;  // along that axis; 1 along the other
    int raster;  // along that axis; 20 along the other
  };
  RuleCopy const rows[] = {
      {true, -16865, 1.0f / 1024, 3},   {true, -16865, -1.0f / 1024, 60}, {true, -16385, 1.0f / 64, -230},
      {true, -16385, -1.0f / 64, 290},  {false, -16865, 1.0f / 1024, 3},  {false, -16865, -1.0f / 1024, 40},
      {false, -16385, 1.0f / 64, -230}, {false, -16385, -1.0f / 64, 290},
  };
  Transfer const bias = color_transfers()[1];
  Transfer const none = color_transfers()[0];
  GLint alpha_bits = 0;
  glGetIntegerv(GL_ALPHA_BITS, &alpha_bits);
  auto window = [] {
    std::vector<float> rgba(kWidth * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_FLOAT, rgba.data());
    return rgba;
  };
  for (std::string path : {"default", "transfer", "list"}) {
    Transfer const& t = path == "transfer" ? bias : none;
    for (RuleCopy const& r : rows) {
      int const sx = r.along_x ? r.start : 3, sy = r.along_x ? 5 : r.start;
      int const width = r.along_x ? kWidth - r.start : 10, height = r.along_x ? 10 : kHeight - r.start;
      float const zx = r.along_x ? r.zoom : 1, zy = r.along_x ? 1 : r.zoom;
      int const rx = r.along_x ? r.raster : 20, ry = r.along_x ? 20 : r.raster;
      char zoom[64];
      std::snprintf(zoom, sizeof zoom, "gl.PixelZoom(%.10g, %.10g) ", zx, zy);
      std::string copy = "gl.CopyPixels(" + std::to_string(sx) + ", " + std::to_string(sy) + ", " +
                         std::to_string(width) + ", " + std::to_string(height) + ", 'COLOR')";
      std::string chunk = t.setup + " " + zoom + copy;
      if (path == "list")
        chunk = kList + copy + " gl.EndList() " + zoom + "gl.CallList(7) gl.DeleteLists(7, 1)";
      glWindowPos2i(rx, ry);
      EXPECT_EQ("NO_ERROR", eval(chunk + " gl.PixelZoom(1, 1) return gl.GetError()")) << path << ": " << copy;
      eval(kDefaults);
      std::vector<float> got = window();
      fill_window();
      std::vector<float> mesa;
      if (path == "list") {
        glPixelZoom(zx, zy);
        glWindowPos2i(rx, ry);
        glCopyPixels(sx, sy, width, height, GL_COLOR);  // ends inside the window, which Mesa copies safely
        glPixelZoom(1, 1);
        mesa = window();
        fill_window();
      }
      int compared = 0, wrong = 0;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          long i = zoomed_from(x, rx, zx, width), j = zoomed_from(y, ry, zy, height);
          if (i < 0 || j < 0 || sx + i < 0 || sx + i >= kWidth || sy + j < 0 || sy + j >= kHeight) continue;
          ++compared;
          std::size_t from = (static_cast<std::size_t>(sy + j) * kWidth + sx + i) * 4, to = (y * kWidth + x) * 4;
          for (int k = 0; k < 4; ++k) {
            float want = path == "list" ? mesa[to + k] : k == 3 && alpha_bits == 0 ? 1 : t.color(colors_[from + k], k);
            wrong += !(std::fabs(got[to + k] - want) <= 1.5f / 255);
          }
        }
      EXPECT_GT(compared, 0) << copy;
      EXPECT_EQ(0, wrong) << path << ": " << zoom << copy << " at (" << rx << ", " << ry << "), of " << compared
                          << " pixels";
    }
  }
}

// OpenGL's rule for an index under a shift: (index shifted) + offset, masked to the
// stencil bits, where a shift past the index's width leaves 0 before the offset. Stencil 3
// under INDEX_OFFSET 5 gives 5 at each shift, drawn and copied.
TEST_F(GlTransferCopy, StencilIndicesUnderLargeShiftsKeepTheirOffset) {
  unsigned char const three = 3;
  for (int shift : {52, 64, 100}) {
    std::string transfer = "gl.PixelTransfer('INDEX_SHIFT', " + std::to_string(shift) +
                           ") gl.PixelTransfer('INDEX_OFFSET', 5) ";
    for (std::string call : {"gl.DrawPixels(1, 1, 'STENCIL_INDEX', {3})", "gl.CopyPixels(3, 5, 1, 1, 'STENCIL')"}) {
      glWindowPos2i(3, 5);
      glDrawPixels(1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &three);
      glWindowPos2i(40, 30);
      EXPECT_EQ("NO_ERROR", eval(transfer + call + " return gl.GetError()")) << call;
      eval(kDefaults);
      unsigned char got = 0;
      glReadPixels(40, 30, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &got);
      EXPECT_EQ(5, got) << call << " under INDEX_SHIFT " << shift;
    }
  }
}

// A colour pushed by the script comes back at its pop after a copy or draw that the
// binding makes with pushes of its own while the colour set after the push is still held
// back, and after a push and pop of the script's own on top of it.
TEST_F(GlTransferCopy, PushedColourComesBackAfterTheRoutesOwnPushes) {
  struct Route {
    char const* transfer;
    char const* call;
  };
  Route const routes[] = {
      {"gl.PixelTransfer('RED_BIAS', 0.25)", "gl.CopyTexImage(0, 'RGBA8', 0, 0, 0, 4, 4)"},
      {"gl.PixelTransfer('RED_BIAS', 0.25) gl.CopyTexImage(0, 'RGBA8', 0, 0, 0, 4, 4)",
       "gl.CopyTexSubImage(0, 0, 0, 0, 2, 0, 2)"},
      {"gl.PixelTransfer('MAP_COLOR', true)", "gl.DrawPixels(1, 1, 'RGBA', {0.5, 0.5, 0.5, 1})"},
      {"gl.PixelTransfer('INDEX_SHIFT', 1)", "gl.DrawPixels(1, 1, 'STENCIL_INDEX', {3})"},
      {"", "gl.PushAttrib('ENABLE_BIT') gl.PopAttrib()"},
  };
  for (Route const& r : routes) {
    EXPECT_EQ("{1,1,1,1} NO_ERROR", eval(std::string(r.transfer) +
                                         " gl.Color(1, 1, 1, 1) gl.PushAttrib('CURRENT_BIT') gl.Color(0, 1, 0, 1) " +
                                         r.call + " gl.PopAttrib() " + kDefaults +
                                         " return gl.GetArray('CURRENT_COLOR'), gl.GetError()"))
        << r.transfer << " " << r.call;
  }
}

// The red bias set by the first case stays for the others.
TEST_F(GlTransferCopy, CopiesUnderATransferKeepTheirErrorsAndTheScriptsState) {
  expect_all({
      {"gl.PixelTransfer('RED_BIAS', 0.5) gl.CopyTexImage(0, 'RGBA8', 0, 0, 0, -1, 4) return gl.GetError()",
       "INVALID_VALUE"},
      {"gl.CopyTexImage(0, 'RGBA8', 0, 0, 0, 4, 4) gl.CopyTexSubImage(0, 0, 0, 2, 4, 2, 4) return gl.GetError()",
       "INVALID_VALUE"},
      {"gl.PixelStore('PACK_ALIGNMENT', 8) gl.PixelStore('UNPACK_ROW_LENGTH', 7) "
       "gl.CopyTexImage(0, 'RGBA8', 0, 0, 0, 4, 4) gl.CopyTexSubImage(0, 0, 0, 0, 2, 0, 2) "
       "local state = {gl.GetArray('PACK_ALIGNMENT')[1], gl.GetArray('UNPACK_ROW_LENGTH')[1], "
       "gl.GetArray('RED_BIAS')[1]} "
       "gl.PixelStore('PACK_ALIGNMENT', 4) gl.PixelStore('UNPACK_ROW_LENGTH', 0) return state, gl.GetError()",
       "{8,7,0.5} NO_ERROR"},
  });
}

// A list that holds a copy runs it under whatever transfer is set when it is called, where
// nothing can route it: such a copy is refused and goes into no list.
TEST_F(GlTransferCopy, CopiesAreRefusedWhileAListIsCompiled) {
  expect_all({
      {"local list = gl.GenLists(1) gl.NewList(list, 'COMPILE') "
       "local image = pcall(gl.CopyTexImage, 0, 'RGBA8', 0, 0, 0, 4, 4) "
       "local sub = pcall(gl.CopyTexSubImage, 0, 0, 0, 0, 2, 0, 2) gl.EndList() gl.DeleteLists(list, 1) "
       "return image, sub, gl.GetError()",
       "false false NO_ERROR"},
      {"gl.NewList(gl.GenLists(1), 'COMPILE_AND_EXECUTE') local _, e = pcall(gl.CopyTexImage, 0, 'RGBA', 0, 0, 0, 4) "
       "gl.EndList() return e",
       argument_text("CopyTexImage").substr(7)},
  });
}

}  // namespace
