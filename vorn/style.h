// The default text style that text frames are made with.
#pragma once

#include "vorn/color.h"

class Font;

struct TextStyle {
  Font* font = nullptr;
  float size = 24.0f;   // pixel height of the em square
  Color color = Color(1, 1, 1, 1);
};

// The style that text frames use unless given another; set by InitDefaultFrameStyle.
extern TextStyle gGuiTextStyle;

// Makes `font` the font of the default style.
void InitDefaultFrameStyle(Font* font);
