// Whole pixels from arithmetic that may leave the int range: a frame's place computed
// from a script's float, a size added to a position, a text's measured size.
#pragma once

#include <climits>
#include <cmath>

// Where a frame goes when its place is not a number or lies beyond the int range: far
// outside any window, with room on both sides for the sizes added to it.
constexpr int kOffScreen = INT_MIN / 2;

// Whether a whole number fits an int; false for a NaN.
inline bool FitsInt(double whole) { return whole >= INT_MIN && whole <= INT_MAX; }

// `value` rounded to the nearest pixel (halves away from zero) when that fits an int;
// kOffScreen when it is not a number, infinite or beyond the int range.
inline int PixelOrOffScreen(double value) {
  double const whole = std::round(value);
  return FitsInt(whole) ? static_cast<int>(whole) : kOffScreen;
}
