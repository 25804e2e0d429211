// Textures loaded by name for the scripts, and switching texturing off.
#pragma once

#include <ostream>
#include <string>

class Image;
class Texture;

// A loaded texture as the scripts hold it. It owns its texture and image; nothing frees
// one while the program runs, since the scripts only ever refer to it.
class WrappedTex {
 public:
  WrappedTex(Texture* tex, Image* image, std::string const& name);
  ~WrappedTex();
  WrappedTex(WrappedTex const&) = delete;
  WrappedTex& operator=(WrappedTex const&) = delete;

  int GetWidth() const;
  int GetHeight() const;
  int GetInternalWidth() const;
  int GetInternalHeight() const;
  // Binds the texture for drawing, shifting texture coordinates by half a texel.
  void SetTexture();
  // The pixel's bytes as a little-endian number (at most four); a pixel outside the
  // image fails the engine check.
  unsigned long GetPixel(int x, int y) const;
  std::string const& GetName() const { return name; }

 private:
  Texture* tex;
  Image* image;
  std::string name;
};

// Loads "data/<name>.png", "data/<name>.jpg", "<name>.png" or "<name>.jpg", the first
// that decodes; null when none does, and, with a log line, inside a primitive that
// OpenGL executes, where it makes no texture. Every call makes a new texture.
WrappedTex* GetTex(std::string const& name);
void SetNoTex();

// Writes `<texture "name>`.
std::ostream& operator<<(std::ostream& out, WrappedTex const& tex);
