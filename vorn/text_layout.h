// One line of text laid out once in a font and size: its measured size and the quads of
// its glyphs, ready to draw as often as needed without touching the font again.
#pragma once

#include <string>
#include <vector>

#include "vorn/color.h"

class Font;

class TextLayout {
 public:
  // Lays `text` (UTF-8; a byte that starts no valid sequence stands for itself as a
  // Latin-1 character) out on one line, kerning each pair. Control characters take no
  // room and draw nothing.
  void Build(Font const* font, std::string const& text, float pixel_size);

  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }

  // Draws the glyphs with their top-left corner at (x, y) in the frame state's pixels.
  void Draw(int x, int y, Color const& color) const;

 private:
  struct PageRun {
    unsigned texture;
    int first, count;  // vertices
  };
  std::vector<float> vertices_;  // x, y, u, v per vertex, four vertices per glyph
  std::vector<PageRun> runs_;
  int width_ = 0, height_ = 0;
};

// Whether text can be laid out at `pixel_size`: a number whose 64ths of a pixel (the
// font's own unit) fit an int. Text at any other size draws nothing and takes no room.
bool IsUsableTextSize(float pixel_size);
// Ascender to descender of `font` at `pixel_size` in whole pixels; 0 at an unusable size.
int LineHeightInPixels(Font const* font, float pixel_size);

// Decodes the next character of UTF-8 text at `*pos` and moves past it.
uint32_t nextCodepoint(std::string const& text, size_t* pos);
