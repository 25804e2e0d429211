// The pixel transfer defaults, and the script's pixel-mode state kept around them.
#include "vorn/pixel_transfer.h"

namespace {

struct Transfer {
  GLenum name;
  GLfloat value;
};

// Each transfer name with its default value; Save and Restore index transfer_ by position in this
// table, so its order pairs each saved value with its name.
Transfer const kDefaults[] = {
    {GL_MAP_COLOR, 0},   {GL_MAP_STENCIL, 0}, {GL_INDEX_SHIFT, 0},  {GL_INDEX_OFFSET, 0},
    {GL_RED_SCALE, 1},   {GL_RED_BIAS, 0},    {GL_GREEN_SCALE, 1},  {GL_GREEN_BIAS, 0},
    {GL_BLUE_SCALE, 1},  {GL_BLUE_BIAS, 0},   {GL_ALPHA_SCALE, 1},  {GL_ALPHA_BIAS, 0},
    {GL_DEPTH_SCALE, 1}, {GL_DEPTH_BIAS, 0},
};

}  // namespace

// Save and Restore walk kTransferValues entries, which is 14, so the table must hold exactly that
// many.
static_assert(sizeof kDefaults / sizeof kDefaults[0] == 14, "one saved value per transfer name");

void PixelMode::Push() { PushAttributes(GL_PIXEL_MODE_BIT); }

void PixelMode::Save() {
  for (int i = 0; i < kTransferValues; ++i) glGetFloatv(kDefaults[i].name, &transfer_[i]);
  glGetIntegerv(GL_READ_BUFFER, &read_buffer_);
}

void PixelMode::Restore() const {
  for (int i = 0; i < kTransferValues; ++i) glPixelTransferf(kDefaults[i].name, transfer_[i]);
  glReadBuffer(static_cast<GLenum>(read_buffer_));
}

bool IsDefaultPixelTransfer() {
  for (Transfer const& d : kDefaults) {
    GLfloat value = d.value;  // stays so where OpenGL does not answer
    glGetFloatv(d.name, &value);
    // One value off its default is enough: the remaining names are not queried.
    if (value != d.value) return false;
  }
  return true;
}

DefaultPixelTransfer::DefaultPixelTransfer() {
  // kept_ is constructed before this body runs, so the caller's pixel-mode state is set aside
  // before these values overwrite it.
  for (Transfer const& d : kDefaults) glPixelTransferf(d.name, d.value);
}
