// The performance bar: timing scopes and the frame that draws them.
#pragma once

#include "vorn/frame.h"

// A timing scope; scopes close in the reverse order of opening.
class PerfStack {
 public:
  PerfStack(float r, float g, float b) {}
};

class Perfbar : public VornFrame {
 public:
  void Render() const override {}
};
