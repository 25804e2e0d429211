// String formatting and small utilities.
#pragma once

#include <string>

// printf-style formatting into a new string.
std::string StringPrintf(char const* format, ...) __attribute__((format(printf, 1, 2)));

// Number and text conversions.

// `a` modulo `b` for a positive `b`, never negative: -1 and 5 give 4.
int modurot(int a, int b);
// Linear interpolation; `t` outside 0 to 1 extrapolates.
float lerp(float a, float b, float t);
// Whether `a` and `b` have the same sign and the larger magnitude exceeds the smaller by
// at most the fraction `e` of the smaller. A zero is close only to a zero. `e` must not
// be negative.
bool withinEpsilon(float a, float b, float e);
// The Roman numeral of `rid` + 1, for `rid` from 0 to roman_max().
std::string roman_number(int rid);
int roman_max();
// Fails unless floats are stored least significant byte first.
void checkEndian();
// A float's four bytes in memory order as eight lower-case hexadecimal digits, and back.
// floatFromString accepts only text that rawstrFromFloat writes.
std::string rawstrFromFloat(float f);
float floatFromString(std::string const& x);
// A short text of `f`: about three significant characters, large values grouped by ",".
std::string prettyFloatFormat(float f);
// The value as a default-configured stream writes it (six significant digits).
std::string stringFromLongdouble(long double v);
