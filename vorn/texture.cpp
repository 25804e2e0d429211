// Texture upload: one OpenGL texture per image, in the image's own channel layout.
#include "vorn/texture.h"

#include <SDL.h>
#include <GL/glext.h>

#include "vorn/client_state.h"
#include "vorn/image.h"
#include "vorn/log.h"
#include "vorn/pixel_buffer_binding.h"
#include "vorn/pixel_transfer.h"
#include "vorn/primitive.h"

namespace {

GLenum formatFor(int bytes_per_pixel) {
  static GLenum const formats[] = {GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
  return formats[bytes_per_pixel - 1];
}

GLenum storageFormatFor(int bytes_per_pixel) {
  static GLenum const formats[] = {GL_LUMINANCE8, GL_LUMINANCE8_ALPHA8, GL_RGB8, GL_RGBA8};
  return formats[bytes_per_pixel - 1];
}

// While one lives, uploads read client memory with its rows tightly packed, whatever the
// scripts set for their own: the pixel store, an unpack buffer bound through ffi. Theirs
// comes back at its end.
class TightUpload {
 public:
  TightUpload() {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
  }

 private:
  ClientStateScope store_{GL_CLIENT_PIXEL_STORE_BIT};
  PixelBufferBinding client_memory_{GL_PIXEL_UNPACK_BUFFER, 0};
};

// Uploads the image into the bound texture with its rows tightly packed and its values as
// the file holds them; the scripts' pixel-store and pixel-transfer state comes back after.
void uploadTightlyPacked(Image const* image) {
  TightUpload upload;
  DefaultPixelTransfer transfer;
  GLenum format = formatFor(image->GetBytesPerPixel());
  glTexImage2D(GL_TEXTURE_2D, 0, format, image->GetInternalWidth(), image->GetInternalHeight(), 0, format,
               GL_UNSIGNED_BYTE, image->GetData());
}

// Through the texture bound for a moment; 0 when OpenGL gives no name.
GLuint makeBound(Image const* image, GLenum min_filter, GLenum mag_filter) {
  GLuint name = 0;
  glGenTextures(1, &name);
  if (name == 0) return 0;
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_filter);
  uploadTightlyPacked(image);
  glBindTexture(GL_TEXTURE_2D, previous);
  return name;
}

// A display list being compiled takes in the bind, the parameters, the pixel-mode push
// and the upload (in COMPILE mode without carrying them out) and runs them again at every
// call of the list. The calls of direct state access name the texture and need no bind,
// and this OpenGL carries them out at once while a list is compiled and puts none of them
// into it, as it does with the pixel store. They upload under the pixel transfer in force,
// which cannot be set without the list taking that in: so only under the default one.
bool canMakeOutsideTheList() {
  return SDL_GL_ExtensionSupported("GL_ARB_direct_state_access") && IsDefaultPixelTransfer();
}

// Through direct state access, with storage for the one level; 0 when OpenGL gives no name.
GLuint makeOutsideTheList(Image const* image, GLenum min_filter, GLenum mag_filter) {
  GLuint name = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &name);
  if (name == 0) return 0;
  glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min_filter));
  glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(mag_filter));
  int bytes_per_pixel = image->GetBytesPerPixel();
  GLsizei width = image->GetInternalWidth(), height = image->GetInternalHeight();
  glTextureStorage2D(name, 1, storageFormatFor(bytes_per_pixel), width, height);
  TightUpload upload;
  glTextureSubImage2D(name, 0, 0, 0, width, height, formatFor(bytes_per_pixel), GL_UNSIGNED_BYTE, image->GetData());
  return name;
}

}  // namespace

Texture::Texture(Image const* image, GLenum min_filter, GLenum mag_filter) : image_(image) {
  // While a list is compiled the texture is still made at this call, and the list gets
  // none of it, as a screenshot then reads the kept frame.
  if (CompilingList() && canMakeOutsideTheList())
    name_ = makeOutsideTheList(image, min_filter, mag_filter);
  else
    name_ = makeBound(image, min_filter, mag_filter);
  if (name_ == 0) VORN_FATAL("OpenGL gave no texture name");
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
