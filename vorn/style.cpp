// The default text style.
#include "vorn/style.h"

TextStyle gGuiTextStyle;

void InitDefaultFrameStyle(Font* font) { gGuiTextStyle.font = font; }
