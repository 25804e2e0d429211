// Text layout: UTF-8 decoding, pen advance with kerning, glyph quads grouped by atlas page.
#include "vorn/text_layout.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vorn/client_state.h"
#include "vorn/draw_state.h"
#include "vorn/glyph_atlas.h"
#include "vorn/pixels.h"
#include "vorn/stack_scope.h"

namespace {

// The length of a UTF-8 sequence from its first byte, or 0 when it starts none.
int sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 0;
}

struct Quad {
  unsigned page;
  float x1, y1, x2, y2, u1, v1, u2, v2;
};

}  // namespace

uint32_t nextCodepoint(std::string const& text, size_t* pos) {
  unsigned char lead = static_cast<unsigned char>(text[*pos]);
  int length = sequenceLength(lead);
  if (length <= 1 || *pos + length > text.size()) {
    ++*pos;
    return lead;
  }
  static unsigned char const lead_mask[] = {0, 0, 0x1f, 0x0f, 0x07};
  uint32_t codepoint = lead & lead_mask[length];
  for (int i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(text[*pos + i]);
    if ((next & 0xc0) != 0x80) {
      ++*pos;
      return lead;
    }
    codepoint = (codepoint << 6) | (next & 0x3f);
  }
  *pos += length;
  return codepoint;
}

bool IsUsableTextSize(float pixel_size) { return FitsInt(std::round(pixel_size * 64.0)); }

int LineHeightInPixels(Font const* font, float pixel_size) {
  if (!font || !IsUsableTextSize(pixel_size)) return 0;
  return static_cast<int>(std::ceil(GlyphAtlas::For(font).LineHeight(pixel_size)));
}

void TextLayout::Build(Font const* font, std::string const& text, float pixel_size) {
  vertices_.clear();
  runs_.clear();
  width_ = height_ = 0;
  if (!font || !IsUsableTextSize(pixel_size)) return;
  GlyphAtlas& atlas = GlyphAtlas::For(font);
  float baseline = std::round(atlas.Ascender(pixel_size));
  int const height = LineHeightInPixels(font, pixel_size);

  std::vector<Quad> quads;
  float pen = 0;
  unsigned previous = 0;
  for (size_t pos = 0; pos < text.size();) {
    uint32_t codepoint = nextCodepoint(text, &pos);
    if (codepoint < 0x20 || codepoint == 0x7f) continue;
    AtlasGlyph const& glyph = atlas.Get(codepoint, pixel_size);
    pen += atlas.Kerning(previous, glyph.index, pixel_size);
    previous = glyph.index;
    if (glyph.width > 0) {
      // Whole pixels keep the bitmap's texels on the screen's pixels, so it stays sharp.
      float x = std::round(pen) + static_cast<float>(glyph.left);
      float y = baseline - static_cast<float>(glyph.top);
      quads.push_back({glyph.page, x, y, x + glyph.width, y + glyph.height, glyph.u1, glyph.v1, glyph.u2,
                       glyph.v2});
    }
    pen += glyph.advance;
  }
  // A line too long to measure in ints draws nothing, as a size too large does.
  if (!FitsInt(std::ceil(pen))) return;
  width_ = static_cast<int>(std::ceil(pen));
  height_ = height;

  std::stable_sort(quads.begin(), quads.end(), [](Quad const& a, Quad const& b) { return a.page < b.page; });
  vertices_.reserve(quads.size() * 16);
  for (Quad const& q : quads) {
    if (runs_.empty() || runs_.back().texture != atlas.PageTexture(q.page))
      runs_.push_back({atlas.PageTexture(q.page), static_cast<int>(vertices_.size() / 4), 0});
    float const corners[16] = {q.x1, q.y1, q.u1, q.v1, q.x2, q.y1, q.u2, q.v1,
                               q.x2, q.y2, q.u2, q.v2, q.x1, q.y2, q.u1, q.v2};
    vertices_.insert(vertices_.end(), corners, corners + 16);
    runs_.back().count += 4;
  }
}

void TextLayout::Draw(int x, int y, Color const& color) const {
  if (runs_.empty()) return;
  // Everything changed here is restored, so the caller's state (a script's own drawing
  // state included) survives the text; only the caller's transform places it.
  FlatDrawScope flat;
  ClientStateScope arrays(GL_CLIENT_VERTEX_ARRAY_BIT);
  glMatrixMode(GL_MODELVIEW);
  ModelViewScope view;
  glTranslatef(static_cast<float>(x), static_cast<float>(y), 0);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_INDEX_ARRAY);
  glDisableClientState(GL_EDGE_FLAG_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  GLsizei const stride = 4 * sizeof(float);
  glVertexPointer(2, GL_FLOAT, stride, vertices_.data());
  glTexCoordPointer(2, GL_FLOAT, stride, vertices_.data() + 2);
  glEnable(GL_TEXTURE_2D);
  glColor4f(color.r, color.g, color.b, color.a);
  for (PageRun const& run : runs_) {
    glBindTexture(GL_TEXTURE_2D, run.texture);
    glDrawArrays(GL_QUADS, run.first, run.count);
  }
}
