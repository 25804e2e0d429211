// Texture upload: one OpenGL texture per image, in the image's own channel layout.
#include "vorn/texture.h"

#include "vorn/client_state.h"
#include "vorn/image.h"
#include "vorn/log.h"
#include "vorn/pixel_transfer.h"

namespace {

GLenum formatFor(int bytes_per_pixel) {
  static GLenum const formats[] = {GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
  return formats[bytes_per_pixel - 1];
}

// Uploads the image into the bound texture with its rows tightly packed and its values as
// the file holds them, whatever the scripts set for their own pixel transfers; their
// pixel-store and pixel-transfer state comes back after.
void uploadTightlyPacked(Image const* image) {
  ClientStateScope store(GL_CLIENT_PIXEL_STORE_BIT);
  DefaultPixelTransfer transfer;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
  GLenum format = formatFor(image->GetBytesPerPixel());
  glTexImage2D(GL_TEXTURE_2D, 0, format, image->GetInternalWidth(), image->GetInternalHeight(), 0, format,
               GL_UNSIGNED_BYTE, image->GetData());
}

}  // namespace

Texture::Texture(Image const* image, GLenum min_filter, GLenum mag_filter) : image_(image) {
  glGenTextures(1, &name_);
  if (name_ == 0) VORN_FATAL("OpenGL gave no texture name");
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, name_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_filter);
  uploadTightlyPacked(image);
  glBindTexture(GL_TEXTURE_2D, previous);
}

Texture::Texture(Image const* image) : image_(image) {}

Texture::~Texture() {
  if (name_ != 0) glDeleteTextures(1, &name_);
}

GLuint Texture::GetName() const {
  if (name_ == 0) __AssertionFailure(__FILE__, __LINE__, "name_ != 0");
  return name_;
}

int Texture::GetWidth() const { return image_->GetWidth(); }
int Texture::GetHeight() const { return image_->GetHeight(); }
int Texture::GetInternalWidth() const { return image_->GetInternalWidth(); }
int Texture::GetInternalHeight() const { return image_->GetInternalHeight(); }
