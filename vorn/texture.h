// An OpenGL texture made from a decoded image, in the window's OpenGL context.
#pragma once

#include <GL/gl.h>

class Image;

class Texture {
 public:
  // Uploads the whole pixel buffer of `image` (its internal size) with the two filters.
  // The image stays the caller's and must outlive the texture, which reads its sizes.
  // Fatal when OpenGL gives no texture name (no current context).
  Texture(Image const* image, GLenum min_filter, GLenum mag_filter);
  // A texture without an OpenGL texture, for when no OpenGL context exists to hold one
  // (the window has closed): the sizes answer from the image, GetName asserts.
  explicit Texture(Image const* image);
  ~Texture();
  Texture(Texture const&) = delete;
  Texture& operator=(Texture const&) = delete;

  // The OpenGL name; asserts that it is not zero.
  GLuint GetName() const;
  Image const* GetImage() const { return image_; }
  int GetWidth() const;
  int GetHeight() const;
  int GetInternalWidth() const;
  int GetInternalHeight() const;

 private:
  Image const* image_;
  GLuint name_ = 0;
};
