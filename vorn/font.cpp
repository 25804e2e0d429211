// Font loading over FreeType: the face is opened from the file's bytes in memory.
#include "vorn/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "vorn/input_stream.h"

namespace {

FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

}  // namespace

Font* Font::Load(InputStream const& stream) {
  if (!stream.IsOk() || !library()) return nullptr;
  std::unique_ptr<Font> font(new Font);
  // The face reads from these bytes as long as it lives: the stream's own buffer is
  // taken, so a large file is held once, not twice.
  font->data_ = stream.TakeData();
  if (font->data_.empty()) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library(), font->data_.data(), static_cast<FT_Long>(font->data_.size()), 0, &face) != 0)
    return nullptr;
  if (!(face->face_flags & FT_FACE_FLAG_SCALABLE)) {
    FT_Done_Face(face);
    return nullptr;
  }
  font->face_ = face;
  return font.release();
}

Font::~Font() {
  if (face_) FT_Done_Face(face_);
}
