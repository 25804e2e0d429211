// Glyphs of a font rasterised once each per pixel size into shared OpenGL textures, so
// that drawing text is a lookup and one textured quad per glyph.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class Font;

struct AtlasGlyph {
  unsigned index;          // the font's glyph index, for kerning
  unsigned page;           // which texture page holds the bitmap
  float u1, v1, u2, v2;    // the bitmap's texture coordinates
  int left, top;           // bitmap offset from the pen; top is above the baseline
  int width, height;       // bitmap size in pixels
  float advance;           // how far the pen moves, in pixels
};

class GlyphAtlas {
 public:
  // The atlas of a font, made on first use; it lives as long as the process.
  static GlyphAtlas& For(Font const* font);

  // The glyph of a character at a pixel size (the height of the em square). The first
  // request rasterises it and uploads it to a page; later ones are lookups. Needs the
  // OpenGL context only for that first upload.
  AtlasGlyph const& Get(uint32_t codepoint, float pixel_size);
  // The kerning between two glyph indices at a pixel size, in pixels.
  float Kerning(unsigned left_index, unsigned right_index, float pixel_size) const;
  float Ascender(float pixel_size) const;
  // Ascender to descender, in pixels.
  float LineHeight(float pixel_size) const;
  unsigned PageTexture(unsigned page) const { return pages_[page]; }

  // How many glyphs were rasterised and how many uploads were made, since start.
  int GetRasterisedCount() const { return rasterised_; }
  int GetUploadCount() const { return uploads_; }

  explicit GlyphAtlas(Font const* font);

 private:
  AtlasGlyph rasterise(uint32_t codepoint, int size_64);
  // Finds room for a bitmap on the current page, opening a new page when it is full.
  void place(int width, int height, unsigned* page, int* x, int* y);
  void openPage();
  float scale(float pixel_size) const;

  Font const* font_;
  int current_size_64_ = 0;  // the face's size in 26.6 pixels, to skip redundant changes
  std::unordered_map<uint64_t, AtlasGlyph> glyphs_;
  std::vector<unsigned> pages_;  // OpenGL texture names
  int shelf_x_ = 0, shelf_y_ = 0, shelf_height_ = 0;
  int rasterised_ = 0, uploads_ = 0;
};
