// The colour-map entry that the binding's DrawPixels route looks a component up in.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zemble/gl_transfer_draw.h"

namespace {

// Every component, NaN and the infinities among them, has an entry inside the map.
TEST(GlColorMapIndex, EveryComponentHasAnEntryInsideTheMap) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  struct Lookup {
    float component;
    std::size_t size, entry;
  };
  Lookup const lookups[] = {
      {kNaN, 256, 0},         {-kNaN, 256, 0},     {kNaN, 1, 0},       {kInfinity, 256, 255}, {-kInfinity, 16, 0},
      {1.5f, 16, 15},         {-0.5f, 16, 0},      {0.5f, 256, 128},   {0.49f, 2, 0},         {0.75f, 1, 0},
      {1.0f / 15, 16, 1},
  };
  for (Lookup const& l : lookups)
    EXPECT_EQ(l.entry, gl_binding::color_map_index(l.component, l.size)) << l.component << " in " << l.size;
}

}  // namespace
