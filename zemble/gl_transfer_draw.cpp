// The pixel transfer applied by the binding to pixels drawn with DrawPixels.
#include "zemble/gl_transfer_draw.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vorn/pixel_transfer.h"
#include "zemble/gl_transfer_copy.h"

namespace gl_binding {

namespace {

// Where each RGBA component of a pixel of a colour format comes from: the index of the
// pixel's value, or -1 for 0 (red, green, blue) and 1 (alpha).
struct ColorFormat {
  GLenum format;
  int components;
  int from[4];
};
constexpr ColorFormat kColorFormats[] = {
    {GL_RED, 1, {0, -1, -1, -1}},  {GL_GREEN, 1, {-1, 0, -1, -1}},          {GL_BLUE, 1, {-1, -1, 0, -1}},
    {GL_ALPHA, 1, {-1, -1, -1, 0}}, {GL_RGB, 3, {0, 1, 2, -1}},             {GL_RGBA, 4, {0, 1, 2, 3}},
    {GL_BGR, 3, {2, 1, 0, -1}},     {GL_BGRA, 4, {2, 1, 0, 3}},             {GL_LUMINANCE, 1, {0, 0, 0, -1}},
    {GL_LUMINANCE_ALPHA, 2, {0, 0, 0, 1}},
};

ColorFormat const* color_format(GLenum format) {
  for (ColorFormat const& f : kColorFormats)
    if (f.format == format) return &f;
  return nullptr;
}

GLint integer(GLenum pname) {
  GLint value = 0;
  glGetIntegerv(pname, &value);
  return value;
}

std::vector<GLfloat> pixel_map(GLenum map, GLenum size) {
  std::vector<GLfloat> values(static_cast<std::size_t>(std::max(integer(size), 1)), 0.0f);
  glGetPixelMapfv(map, values.data());
  return values;
}

// Each pixel made RGBA, scaled, biased, clamped and looked up in the colour maps.
std::vector<GLfloat> mapped_colors(std::size_t pixels, ColorFormat const& f, GLfloat const* in) {
  static constexpr GLenum kScale[] = {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE};
  static constexpr GLenum kBias[] = {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS};
  static constexpr GLenum kMap[] = {GL_PIXEL_MAP_R_TO_R, GL_PIXEL_MAP_G_TO_G, GL_PIXEL_MAP_B_TO_B,
                                    GL_PIXEL_MAP_A_TO_A};
  static constexpr GLenum kSize[] = {GL_PIXEL_MAP_R_TO_R_SIZE, GL_PIXEL_MAP_G_TO_G_SIZE, GL_PIXEL_MAP_B_TO_B_SIZE,
                                     GL_PIXEL_MAP_A_TO_A_SIZE};
  GLfloat scale[4], bias[4];
  std::vector<GLfloat> maps[4];
  for (int c = 0; c < 4; ++c) {
    glGetFloatv(kScale[c], &scale[c]);
    glGetFloatv(kBias[c], &bias[c]);
    maps[c] = pixel_map(kMap[c], kSize[c]);
  }
  std::vector<GLfloat> out(pixels * 4);
  for (std::size_t p = 0; p < pixels; ++p, in += f.components)
    for (int c = 0; c < 4; ++c) {
      GLfloat value = f.from[c] < 0 ? (c == 3 ? 1.0f : 0.0f) : in[f.from[c]];
      out[p * 4 + c] = maps[c][color_map_index(value * scale[c] + bias[c], maps[c].size())];
    }
  return out;
}

// floor(index · 2^shift) modulo 2^64: the index as a fixed-point number shifted left, or
// right for a negative shift, with zeros filled in. The low bits, all that the stencil
// buffer keeps after the offset is added, are exact for every shift: a float has 24 bits,
// and a shift that moves them past bit 63 leaves 0.
std::uint64_t shifted_index(GLfloat index, GLint shift) {
  if (!std::isfinite(index)) return 0;
  int exponent = 0;
  auto whole = static_cast<long long>(std::ldexp(std::frexp(index, &exponent), 24));  // index = whole · 2^(e - 24)
  long long moved = static_cast<long long>(exponent) - 24 + shift;
  if (moved >= 64) return 0;
  if (moved >= 0) return static_cast<std::uint64_t>(whole) << moved;
  double right = std::ldexp(static_cast<double>(whole), static_cast<int>(std::max(moved, -64LL)));
  return static_cast<std::uint64_t>(static_cast<long long>(std::floor(right)));
}

bool stencil_transfer_set() {
  return integer(GL_INDEX_SHIFT) || integer(GL_INDEX_OFFSET) || integer(GL_MAP_STENCIL);
}

}  // namespace

std::vector<GLfloat> mapped_stencil(std::size_t pixels, GLfloat const* in) {
  GLint shift = integer(GL_INDEX_SHIFT), offset = integer(GL_INDEX_OFFSET), bits = integer(GL_STENCIL_BITS);
  // The map as floats: this Mesa's glGetPixelMapuiv gives the bits of the floats it keeps.
  std::vector<GLfloat> map;
  if (integer(GL_MAP_STENCIL)) map = pixel_map(GL_PIXEL_MAP_S_TO_S, GL_PIXEL_MAP_S_TO_S_SIZE);
  std::uint64_t mask = bits >= 31 ? 0x7fffffffu : (std::uint64_t{1} << std::max(bits, 0)) - 1;
  std::vector<GLfloat> out(pixels);
  for (std::size_t p = 0; p < pixels; ++p) {
    std::uint64_t index = shifted_index(in[p], shift) + static_cast<std::uint64_t>(static_cast<long long>(offset));
    if (!map.empty()) index = static_cast<std::uint64_t>(std::llround(map[index & (map.size() - 1)]));
    out[p] = static_cast<GLfloat>(index & mask);
  }
  return out;
}

std::size_t color_map_index(GLfloat component, std::size_t size) {
  GLfloat clamped = std::fmin(std::fmax(component, 0.0f), 1.0f);  // each gives the number for a NaN
  return static_cast<std::size_t>(std::lround(clamped * static_cast<GLfloat>(size - 1)));
}

bool draw_pixels_under_transfer(GLsizei width, GLsizei height, GLenum format, GLfloat const* pixels) {
  if (width <= 0 || height <= 0 || transfer_route() != TransferRoute::kThroughClient) return false;
  std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<GLfloat> drawn;
  GLenum drawn_format = format;
  ColorFormat const* colors = color_format(format);
  if (colors && integer(GL_MAP_COLOR)) {
    drawn = mapped_colors(count, *colors, pixels);
    drawn_format = GL_RGBA;
  } else if (format == GL_STENCIL_INDEX && stencil_transfer_set()) {
    drawn = mapped_stencil(count, pixels);
  } else {
    return false;
  }
  DefaultPixelTransfer transfer;
  glDrawPixels(width, height, drawn_format, GL_FLOAT, drawn.data());
  return true;
}

}  // namespace gl_binding
