// A TrueType/OpenType font face loaded with FreeType.
#pragma once

#include <memory>
#include <vector>

class InputStream;
struct FT_FaceRec_;

class Font {
 public:
  // A new font from the stream's bytes, or null when they are not a font.
  static Font* Load(InputStream const& stream);
  ~Font();

  FT_FaceRec_* GetFace() const { return face_; }

 private:
  Font() = default;
  std::vector<unsigned char> data_;  // FreeType reads the face from this memory
  FT_FaceRec_* face_ = nullptr;
};
