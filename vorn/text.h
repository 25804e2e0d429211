// Text frames: one line of text in a style, and the fancy text frame whose text carries
// colour tags. Text is laid out (measured) only when its text or size changes; drawing
// an unchanged text touches neither the font nor the glyph atlas.
#pragma once

#include <string>

#include "vorn/color.h"
#include "vorn/frame.h"
#include "vorn/style.h"
#include "vorn/text_layout.h"

// One line of text in one colour. Its size is the measured text: the advance of its
// characters across, ascender to descender down.
class TextFrame : public VornFrame {
 public:
  explicit TextFrame(std::string const& text, TextStyle const& style = gGuiTextStyle);

  void Render() const override;
  // Measures first when the text or size changed, so the frame is placed by its new size.
  void SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;
  void RecomputeSize() override;

  // A different text replaces the current one and marks the size dirty; the same text
  // changes nothing.
  void SetText(std::string const& text);
  std::string const& GetText() const { return text_; }
  // The pixel height of the em square; a change marks the size dirty.
  void SetTextSize(float size);
  float GetTextSize() const { return size_; }
  // The colour the glyphs are drawn in; its alpha multiplies theirs.
  void SetColor(Color const& color) { color_ = color; }
  Color const& GetColor() const { return color_; }

  // How many times the text was laid out.
  int GetMeasureCount() const { return measure_count_; }

 private:
  TextLayout const& layout() const;

  std::string text_;
  Font* font_;
  float size_;
  Color color_;
  // Laid out on demand after a change; Render of a frame outside any tree may be the
  // first to need it.
  mutable TextLayout layout_;
  mutable bool layout_stale_ = true;
  mutable int measure_count_ = 0;
};

// Text whose colour can change anywhere along it: the tag of byte 1, "C", eight
// hexadecimal digits (red, green, blue, alpha, two each) and byte 1 again colours what
// follows it. Text before the first tag has the style's colour. A byte 1 that begins no
// complete tag is an ordinary (invisible) character. Each run of one colour is a text
// frame part, laid side by side.
class FancyTextFrame : public MultiParentFrame {
 public:
  explicit FancyTextFrame(std::string const& text, TextStyle const& style = gGuiTextStyle);

  // Places the runs one after another from (x, y), measuring first when needed.
  void SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;
  // Splits the text into runs and measures them.
  void RecomputeSize() override;

  // A different text replaces the current one and marks the size dirty; the same text
  // changes nothing.
  void SetText(std::string const& text);
  std::string const& GetText() const { return text_; }

  // How many times the text was split and measured.
  int GetMeasureCount() const { return measure_count_; }

 private:
  std::string text_;
  TextStyle style_;
  int measure_count_ = 0;
};

// Reads a colour tag at `pos` of `text`; false (and `color` untouched) when there is none.
bool readColorTag(std::string const& text, size_t pos, Color* color);
// The number of bytes of a colour tag.
size_t const kColorTagLength = 11;
