// Text frames and the colour tags of the fancy text frame.
#include "vorn/text.h"

#include <cctype>
#include <cmath>

#include "vorn/pixels.h"

TextFrame::TextFrame(std::string const& text, TextStyle const& style)
    : text_(text), font_(style.font), size_(style.size), color_(style.color) {}

// Lays the text out only after a change and counts each layout; the members it fills are mutable
// so that const callers such as Render can be the first to need it.
TextLayout const& TextFrame::layout() const {
  if (layout_stale_) {
    layout_.Build(font_, text_, size_);
    layout_stale_ = false;
    ++measure_count_;
  }
  return layout_;
}

void TextFrame::RecomputeSize() { UpdateSize(layout().GetWidth(), layout().GetHeight()); }

void TextFrame::SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  EnsureSize();
  VornFrame::SetPosition(x, y, clip_x1, clip_y1, clip_x2, clip_y2);
}

void TextFrame::Render() const { layout().Draw(GetX(), GetY(), color_); }

// Equal text returns before marking anything, so the layout, the dirty size and the measure count
// stay as they are.
void TextFrame::SetText(std::string const& text) {
  if (text == text_) return;
  text_ = text;
  layout_stale_ = true;
  DirtySize();
}

void TextFrame::SetTextSize(float size) {
  if (size == size_) return;
  size_ = size;
  layout_stale_ = true;
  DirtySize();
}

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // The cast to unsigned char keeps a negative char away from tolower.
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Two hexadecimal digits as a colour component from 0 to 1, or a negative value.
float component(std::string const& text, size_t pos) {
  // Two digits make one byte scaled to 0..1: "ff" gives 255/255 = 1, "80" gives 128/255, about
  // 0.502.
  int high = hexDigit(text[pos]), low = hexDigit(text[pos + 1]);
  if (high < 0 || low < 0) return -1;
  return static_cast<float>(high * 16 + low) / 255.0f;
}

}  // namespace

bool readColorTag(std::string const& text, size_t pos, Color* color) {
  // The length check comes first so reads up to pos + 10 stay inside the text: byte 1, "C", eight
  // digits and byte 1 make 11 bytes.
  if (pos + kColorTagLength > text.size()) return false;
  if (text[pos] != '\1' || text[pos + 1] != 'C' || text[pos + kColorTagLength - 1] != '\1') return false;
  float parts[4];
  for (int i = 0; i < 4; ++i) {
    // Red, green, blue and alpha start at pos + 2, 4, 6 and 8.
    parts[i] = component(text, pos + 2 + 2 * i);
    if (parts[i] < 0) return false;
  }
  *color = Color(parts[0], parts[1], parts[2], parts[3]);
  return true;
}

FancyTextFrame::FancyTextFrame(std::string const& text, TextStyle const& style) : text_(text), style_(style) {}

void FancyTextFrame::SetText(std::string const& text) {
  if (text == text_) return;
  text_ = text;
  DirtySize();
}

void FancyTextFrame::RecomputeSize() {
  ClearParts();
  ++measure_count_;
  Color color = style_.color;
  std::string run;
  int width = 0;
  // An empty run makes no part, so a tag at either end or two tags in a row add nothing; the width
  // is the sum of the parts' widths.
  auto endRun = [&] {
    if (run.empty()) return;
    TextFrame* part = new TextFrame(run, style_);
    part->SetColor(color);
    part->EnsureSize();
    width += part->GetWidth();
    AddPart(part);
    run.clear();
  };
  for (size_t pos = 0; pos < text_.size();) {
    Color tagged;
    if (readColorTag(text_, pos, &tagged)) {
      endRun();
      color = tagged;
      pos += kColorTagLength;
    } else {
      run += text_[pos++];
    }
  }
  endRun();
  // One line high even when empty, so a text that empties keeps its place.
  UpdateSize(width, LineHeightInPixels(style_.font, style_.size));
}

void FancyTextFrame::SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  EnsureSize();
  VornFrame::SetPosition(x, y, clip_x1, clip_y1, clip_x2, clip_y2);
  // Each part starts where the one before ended: parts 30 and 40 wide placed at x = 10 land at 10
  // and 40.
  for (VornFrame* part : GetParts()) {
    part->SetPosition(x, y, clip_x1, clip_y1, clip_x2, clip_y2);
    x = PixelOrOffScreen(static_cast<double>(x) + part->GetWidth());  // parts past the int range go off-screen
  }
}
