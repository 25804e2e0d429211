// A colour of four floats, red, green, blue and alpha, each 0 to 1.
#pragma once

struct Color {
  float r, g, b, a;
  Color() : r(0), g(0), b(0), a(0) {}
  Color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
};
